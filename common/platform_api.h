// What the suite needs of the machine it runs on. common/ talks only to these; platform/ has the
// real terminal, the scripted console and program start-up; tests swap in fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "file_system.h"
#include "screen.h"

namespace kiv {

// When the console hands its screen to the display.
enum class Moment {
  kBusy,  // after a change while the module works: the display may wait and batch
  kWait,  // a key is about to be awaited: the device must show the screen now
  kEcho,  // show it now, it is no new wait: a typed character echoed within a typed line, or what
          // work that waits on a device drew (TextConsole::showNow)
  kExec,  // another program is about to replace this one
  kExit,  // the program ends (normally or with a fatal error)
};

// Receives the screen model. present() brings the device up to date as far as the moment
// requires and clears the cells' dirty marks it has sent. Throws Error when the device fails.
class Display {
 public:
  virtual ~Display() = default;
  // The screen as this program finds it: the scripted console loads its file; a terminal, whose
  // contents cannot be read back, starts from a blank model and sends only what is written.
  virtual Screen initialScreen() = 0;
  virtual void present(Screen& screen, Moment moment) = 0;
};

// The keys without a character that the record editor acts on (the editing keys of its fields,
// Up and Down in the product help list, Up and Page Up stepping back through the records found);
// every other such key is kNone. kOutsideCodePage is a character that was typed but that code
// page 437 does not hold.
enum class NamedKey : std::uint8_t {
  kNone,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kDelete,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kOutsideCodePage
};

// One key press. Keys without a character (function and cursor keys) have hasCharacter false;
// no menu offers them.
struct Key {
  bool hasCharacter = false;
  std::uint8_t character = 0;  // code page 437
  NamedKey named = NamedKey::kNone;
  char32_t codePoint = 0;  // the character typed, for kOutsideCodePage

  bool isEscape() const { return hasCharacter && character == 27; }
  // Carriage return, or a line feed alone (a terminal without the mapping, a script's keys).
  bool isEnter() const { return hasCharacter && (character == 13 || character == 10); }
  // Backspace as the PC sent it (8), or as a terminal sends it (127).
  bool isBackspace() const { return hasCharacter && (character == 8 || character == 127); }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key; keys typed ahead are returned first. std::nullopt when the input has
  // ended for good. Throws Error when reading fails.
  virtual std::optional<Key> readKey() = 0;
  // The next key when one has been typed, without taking it and without waiting for one (only
  // the rest of a key begun, an escape sequence or a UTF-8 character, may take its short time):
  // the next readKey or pollKey gives the same key, and the next program gets it when this one
  // ends without taking it. std::nullopt when no key is waiting or the input has ended. Throws
  // Error when reading fails.
  virtual std::optional<Key> pollKey() = 0;
};

// Starts programs by name, looked up in the suite's own folders only: never in the working
// directory, which holds the data and may have come from anywhere (platform/launcher.h says
// where in turn).
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Whether the name reaches a program that startProgram would start.
  virtual bool programExists(std::string_view name) = 0;
  // Replaces the running program by the named one, with no arguments. Returns only by throwing
  // Error (program not found, exec failed).
  [[noreturn]] virtual void startProgram(std::string_view name) = 0;
  // The words the menu's prompt should say when the menu program starts next (menu_notice.h):
  // screen text, cut to kMenuNoticeWidth characters; empty words say nothing.
  virtual void handDownMenuNotice(std::string_view words) = 0;
};

// Where a failed send is taken up again once the user has the step retried.
enum class PrinterResume {
  // The printer stayed open and holds the bytes it took (a pipe whose reader is busy, a full
  // buffer): the retry sends the rest from the first byte not taken.
  kFromNextByte,
  // The port was closed (switched off, missing, refusing): the line it failed in goes again in
  // full.
  kFromLine,
  // The printer lost what it had taken but not printed (a pipe whose reader went away): the
  // printout goes again from its first line.
  kFromStart,
};

// What a port leads to, in the words the user is told: the kind ("THE PRINT QUEUE", "THE PDF
// FOLDER", nothing for a path) and the name (the queue, the folder or the path, as screen text).
struct PortDestination {
  std::string kind;
  std::string name;
};

// Why a printer failed, for the hint line: the port, what it leads to and the cause in plain
// words ("NO SUCH DEVICE", "NO SPACE LEFT ON THE DISK"). Empty when the failure says nothing of
// its own.
struct PrinterReason {
  std::string port;
  PortDestination destination;
  std::string cause;
  // The variable that sets the port for this run ("KIV_LPT1"); empty when the user's settings or
  // the default lead it where it leads.
  std::string variable;

  bool empty() const { return cause.empty(); }
};

// A send the printer failed: the failure as the printer or the print service gives it (its kind
// and words), the number of bytes it took before, and the reason for the user.
class PrinterFailure : public Error {
 public:
  PrinterFailure(const Error& failure, PrinterReason reason, std::size_t accepted = 0,
                 PrinterResume resume = PrinterResume::kFromLine)
      : Error(failure), accepted_(accepted), resume_(resume), reason_(std::move(reason)) {}
  std::size_t accepted() const { return accepted_; }
  PrinterResume resume() const { return resume_; }
  const PrinterReason& reason() const { return reason_; }

 private:
  std::size_t accepted_;
  PrinterResume resume_;
  PrinterReason reason_;
};

// What a printer did with the last printout it handed over, as far as it can tell: where it went
// (the queue the service chose for the default, the folder), the document's name in a folder of
// PDF documents, its pages where the printer laid them out, the print service's job.
struct PrintoutReceipt {
  PortDestination destination;
  std::string document;  // empty when the printout made no document of a name
  long long pages = 0;   // 0 when the printer does not lay out pages
  int job = 0;           // 0 when no print service took it
};

// How a printer comes on with a printout, told as it goes: the lines it has taken, a word for the
// user, and whether the user lets it go on. The printing module gives one to every send and
// hand-over. None of these throws, so a printer is never left in the middle of a write.
class PrintoutProgress {
 public:
  virtual ~PrintoutProgress() = default;
  // The printer has taken that many more lines of the printout, each up to its line feed: a
  // device has been sent them, a document has them on its pages.
  virtual void tookLines(long long lines) noexcept = 0;
  // Whether the printout goes on: false once the user has stopped it. A printer asks at least
  // every kPrintoutPace while it works or waits on a printout; told no, it ends what it does as
  // soon as it can (a device at the end of the line it is in) and throws PrintoutStopped.
  virtual bool goOn() noexcept = 0;
  // Something the user should know of the printout that is no failure ("PAPER a10 IS TOO SMALL :
  // A4 IS USED"), in capitals and screen text, for the hint line.
  virtual void tell(std::string_view words) noexcept = 0;
};

// How often a printer at work on a printout asks whether to go on, at the longest.
inline constexpr std::chrono::milliseconds kPrintoutPace{100};

// Thrown by a printer whose progress said not to go on. It is no Error: no failure policy takes
// it for a failed step to be done again.
struct PrintoutStopped {};

// A printer on one of the ports: a device, a file, a queue of the print service or a folder of
// PDF documents. What is behind the port is opened or checked when the first bytes are sent, as
// on the old machine, so a printer that is off or missing shows as a failed send.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Sends every byte, opening the device first when needed, and tells progress of the lines as
  // they are taken. Throws Error (a PrinterFailure where some bytes went, saying where to
  // resume) when the printer is off, missing or refusing, or takes nothing for too long; throws
  // PrintoutStopped when progress says not to go on, the bytes taken told.
  virtual void send(std::string_view bytes, PrintoutProgress& progress) = 0;
  // The printout (everything sent since the last one, up to its form feed) is complete: a queue
  // or document destination hands it over now, as one job or one document, telling progress of
  // the lines it had not yet told as taken. Throws Error when that fails, or PrintoutStopped; the
  // printout is kept, so calling it again hands the whole printout over again.
  virtual void finishPrintout(PrintoutProgress& progress) { static_cast<void>(progress); }
  // The user stopped the printout. A queue or document destination drops what it gathered of it
  // (and whatever it began with it), hands nothing over and returns true; a printer that prints
  // the bytes as they come has them already and returns false, so that the caller ends the page
  // as a printout ends.
  virtual bool dropPrintout() noexcept { return false; }
  // What became of the last printout that finishPrintout handed over.
  virtual PrintoutReceipt receipt() const { return {}; }
  // Whether the printer prints the bytes as they come (a device, a file), rather than gathering
  // the printout to hand it over whole (a queue, a document).
  virtual bool printsAsItComes() const { return true; }
  // Closes the device if it is open; a printout not yet handed over is dropped. Throws Error
  // when closing fails.
  virtual void close() = 0;
};

class PrinterPorts {
 public:
  virtual ~PrinterPorts() = default;
  // The printer on one of the port names (printer_port_names.h). Always succeeds: nothing is
  // opened yet.
  virtual std::unique_ptr<PrinterDevice> open(std::string_view port) = 0;
  // What keeps the user's printer settings from counting, in words that name the file and the
  // line (printer_settings.h); empty when nothing does.
  virtual std::string settingsProblem() const { return {}; }
};

// The date and the time as the machine tells them.
class Clock {
 public:
  using Steady = std::chrono::steady_clock;
  virtual ~Clock() = default;
  // The current year, four digits; never fails.
  virtual int currentYear() = 0;
  // A time that only goes forward, for the time a step takes; never fails.
  virtual Steady::time_point now() = 0;
};

// The parts of the machine that one module program uses.
struct Platform {
  Display& display;
  Keyboard& keyboard;
  Launcher& launcher;
  Clock& clock;
  PrinterPorts& printers;
  FileSystem& files;
};

}  // namespace kiv
