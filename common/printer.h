// Printing: the port named in setup.dat, a text file sent line by line with the progress
// figure and a form feed at the end, the printer-error prompt with its retry, the bad-setup
// screen, and the framed title that every printable file begins with.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "files.h"
#include "frame.h"
#include "screen.h"

namespace kiv {

// Where a module shows the bad-setup message.
struct BadSetupLayout {
  bool framed;     // a whole frame is drawn (top and bottom line); otherwise rows are erased
  int top;         // the frame's top row, or the first erased row
  int height;      // rows of the frame or of the erased block
  bool shadow;     // the frame gets its shadow
  int textRow;     // the first of the three texts
  int textColumn;
  Colours textColours;
  std::array<const char*, 3> texts;
};

// The per-module places, colours and texts of printing. Each printing module keeps its own panel
// beside its program (kiv-c's spooler_panel.h, kiv-g's search_panel.h, kiv-j's
// product_type_panel.h).
struct PrintPanel {
  int frameColumn;      // the left "║" of the panel's frame rows
  int frameWidth;       // the frame row is "║", frameWidth - 2 blanks, "║"
  Colours panelColours;
  Colours labelColours;
  int statusRow;        // "Printing..." and the progress figure
  int labelColumn;
  int errorRow;
  int errorColumn;
  Colours errorColours;
  const char* errorText;
  BadSetupLayout badSetup;
};

// The hint line while a printout runs: the keys that stop it.
extern const char* const kPrintingHint;

// The titles of the printable files (writeTitleBlock), by which a printout is named in the
// menu's notice.
inline constexpr std::string_view kAlphabeticalListTitle = " MANUFACTURERS IN ALPHABETICAL ORDER ";
inline constexpr std::string_view kDateOrderListTitle = " MANUFACTURERS CATALOGUES IN DATE ORDER ";
inline constexpr std::string_view kSelectedRecordsTitle = " SELECTED RECORDS ";
inline constexpr std::string_view kProductTypesTitle = " PRODUCT TYPES IN ALPHABETICAL ORDER ";
// What the notice calls the printout of a file that begins with the title block of the title:
// "DATE ORDER LIST" for the date-order list; "PRINTOUT" for a title of no known list.
std::string_view printoutName(std::string_view title);

// The menu's word of a printout handed over, at most kHintLineWidth characters: what was
// printed, where it went and how much, "<WHAT> WENT TO <PORT> = <WHERE> : <HOW MUCH>": "DATE
// ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES", "... = QUEUE Office_Laser : 4 PAGES
// : JOB 17", "... = TEXT QUEUE office : 9 LINES : JOB 3", "... = printouts/printout-2027-01-04-
// 101200.pdf : 2,521 PAGES"; the place's name shortened from its front where the whole would not
// fit, and "WENT " left out where even that is not enough.
std::string printoutNotice(std::string_view what, std::string_view port, const PrintoutReceipt& receipt,
                           long long lines);
// The menu's word of a printout given up at a printer error: "NOTHING WAS PRINTED", or, when a
// printer that prints as the lines come had taken some, how many of the lines went and where.
std::string givenUpNotice(const PrinterChannel& printer);

// The printer's reason as the hint line says it: "LPT1 IS /dev/lp0 : NO SUCH DEVICE", with what
// changes the port where room allows ("... : KIV_LPT1 CHANGES IT" where that variable is set,
// else "... : P IN THE MENU CHANGES IT"), the name
// shortened from its front when even the plain line is too long. At most kHintLineWidth
// characters.
std::string printerReasonLine(const PrinterReason& reason);
// What a port leads to in at most room characters where that can be: the kind and the name,
// the name shortened from its front ("THE PRINT QUEUE office", ".../printouts").
std::string destinationText(const PortDestination& destination, std::size_t room);
// The hint for a failed step under the printer-error prompt: the printer's reason when the
// failure carries one, else the failure's own words (a file: which, and why).
std::string printerErrorHint(const Error& error);

// The start of a printout on the panel: the printing hint (naming what keeps the user's printer
// settings from counting, if anything does, beside the keys that stop the printout), its status
// row and prompt row erased to blank frame rows, "Printing..." at the label column and "0%
// Complete".
void showPrintingStart(Frame& frame, const PrintPanel& panel);
// The printing hint with what keeps the printer settings from counting (empty: the plain hint).
std::string printingHint(std::string_view settingsProblem);

// What setup.dat says of the printer: the port its first four characters name, or, when its
// last line is empty, the hint that the bad-setup screen gives (what the file holds, and how to
// mend it).
struct PrinterSetup {
  std::string port;
  std::string badSetupHint;

  bool isBad() const { return !badSetupHint.empty(); }
};

// Reads the setup line (setup.dat is made when missing, as readSetup does).
PrinterSetup readPrinterSetup(Files& files);

// A bad setup shows the bad-setup screen and never returns. Otherwise opens the port the setup
// names as the printer channel and returns true; returns false when it is none of the four
// names. The second form reads the setup first.
bool openPrinterPort(Frame& frame, const PrintPanel& panel, const PrinterSetup& setup);
bool openPrinterPort(Frame& frame, const PrintPanel& panel);

// Arms the printer-error handling: from now on every failing step of a file or device shows
// the prompt, and any key but X has the step done again.
void armPrinterErrorHandling(Frame& frame, const PrintPanel& panel);

// Prints the file through the printer channel: a counting pass, then every line with CR LF and
// the progress figure, "100 % Complete", the form feed with CR LF (the printout handed over),
// and every file and device closed; the menu's notice then says what was printed (named by the
// file's title block), where and how much (printoutNotice). A printer that lost the printout gets it again from its
// first line, the figure starting again. Leaves the program when the user answers a printer
// error with X, and when the user stops the printout with Escape or X (looked for between runs
// of lines, without waiting): a printer that prints as the bytes come gets nothing after the
// line it had, but the form feed with CR LF; a queue or document destination gets nothing at
// all; the menu program is started with the notice that the printout was stopped.
void printTextFile(Frame& frame, std::string_view name, const PrintPanel& panel);

// The printer-error prompt, the reason on the hint line while it waits; X closes everything
// and starts the menu program (with givenUpNotice, unless a printout of this run was handed
// over), any other key puts the hint line back as it was and returns so
// that the failed step is done again.
void showPrinterError(Frame& frame, const PrintPanel& panel, std::string_view reason = {});

// The bad-setup message with the hint (what setup.dat holds, and how to mend it), a key, and
// the menu program.
[[noreturn]] void showBadSetupScreen(Frame& frame, const PrintPanel& panel, std::string_view hint = {});

// The framed heading: three frame lines as wide as the title plus two, then three empty lines.
void writeTitleBlock(OutputFile& out, std::string_view title);

}  // namespace kiv
