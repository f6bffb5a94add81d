// catalog, the menu program: the main menu, from which the record editor and every module are
// started by their keys.
#include <optional>
#include <string>

#include "catalogue_look.h"
#include "chain_handoff.h"
#include "csv_commands.h"
#include "csv_screen.h"
#include "module_main.h"
#include "printers_screen.h"
#include "record_editor.h"
#include "screen_kit.h"
#include "undo_screen.h"

namespace {

using namespace kiv;

// One entry that starts a separate program. The key is compared with what readKeyUpper gives, so a
// letter here must be a capital to be matched.
struct MenuChoice {
  char key;
  const char* program;
};

// A, B and C stay out of this table because mainMenu takes them for the record editor before it
// looks here.
constexpr MenuChoice kModules[] = {
    {'D', "kiv-g"}, {'E', "kiv-a"}, {'F', "kiv-d"}, {'G', "kiv-e"},
    {'H', "kiv-h"}, {'I', "kiv-i"}, {'X', "kiv-f"},
};

constexpr const char* kPrompt = "PRESS THE KEY OF A MENU ENTRY";
// The usual prompt also names the suite's keys that the menu's box has no room for.
constexpr const char* kUsualPrompt = "PRESS THE KEY OF A MENU ENTRY : P PRINTERS : T CSV FILES : U UNDO";
constexpr Colours kNotice{14, 6};

// The usual prompt on the suite's hint line, or the notice that the folder holds no catalogue
// (or an empty one) yet.
void showUsualPrompt(Frame& frame) {
  Files& files = frame.files();
  if (files.changesRefused()) {
    showHintLine(frame.console(), files.whyChangesRefused(), kNotice);
  } else if (!files.exists("catalog.dat")) {
    showHintLine(frame.console(), "NO CATALOGUE IN THIS FOLDER YET : PRESS A TO CREATE THE FIRST RECORD", kNotice);
  } else if (files.sizeOf("catalog.dat") == 0) {
    showHintLine(frame.console(), "THE CATALOGUE HOLDS NO RECORD YET : PRESS A TO CREATE THE FIRST ONE", kNotice);
  } else {
    showHintLine(frame.console(), kUsualPrompt, colours::kFrame);
  }
}

void drawMainMenu(Frame& frame) {
  TextConsole& console = frame.console();
  console.hideCursor();
  console.setColour(colours::kPanel);
  console.clearScreen();
  drawPopup(console, 2, 16, 51, {"        MANUFACTURERS' CATALOGUE DATABASE        "}, colours::kFrame);
  drawMenuBackdrop(console);
  showUsualPrompt(frame);
}

void mainMenu(Frame& frame) {
  TextConsole& console = frame.console();
  // What the record editor last changed, or what the module before told (a printout stopped),
  // shown in the prompt until the next key.
  std::string confirmation = receiveMenuNotice();
  // A catalog.dat that is no catalogue (a CSV file saved under its name) is said at the start, in
  // place of the prompt.
  std::string startWord = confirmation.empty() ? notACatalogueWord(frame.files()) : "";
  for (;;) {
    drawMainMenu(frame);
    if (!confirmation.empty()) {
      // A notice too long to be followed by the prompt (a printout's, which names where it went)
      // stands alone.
      const std::string withPrompt = confirmation + " : " + kPrompt;
      showHintLine(console, withPrompt.size() <= kHintLineWidth ? withPrompt : confirmation, kNotice);
    }
    if (!startWord.empty()) showHintLine(console, startWord, kNotice);
    bool redraw = false;
    while (!redraw) {
      const std::string key = console.readKeyUpper();
      if (!confirmation.empty() || !startWord.empty()) {
        confirmation.clear();
        startWord.clear();
        showUsualPrompt(frame);
      }
      if (key == "A" || key == "B" || key == "C") {
        if (key == "A" && createRecord(frame)) confirmation = "THE NEW RECORD IS SAVED";
        if (key == "B" && deleteRecord(frame)) confirmation = "THE RECORD IS DELETED";
        if (key == "C" && amendRecord(frame)) confirmation = "THE RECORD IS AMENDED";
        redraw = true;
        continue;
      }
      if (key == "P") {
        showPrintersScreen(frame);
        redraw = true;
        continue;
      }
      if (key == "U" || key == "T") {
        confirmation = key == "U" ? undoLastChange(frame) : exchangeCsvFile(frame);
        redraw = true;
        continue;
      }
      for (const MenuChoice& choice : kModules) {
        if (key.size() == 1 && key[0] == choice.key && frame.programExists(choice.program)) {
          frame.startProgram(choice.program);
        }
      }
      console.beep();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = kiv::runCsvCommand(argc, argv)) return *status;
  constexpr kiv::ProgramInfo kProgram{
      "catalog",
      "catalog is the main menu of the manufacturers' catalogue suite. Start it in\n"
      "the folder that holds catalog.dat, in a terminal of at least 80 x 25: its\n"
      "record editor creates, deletes and amends the records (A, B, C), the modules\n"
      "kiv-a to kiv-j that it starts search, count, list and print them and keep the\n"
      "setup (D to I), and X makes the backup catalog.bak and leaves. P shows where\n"
      "each printer port leads and chooses a print queue, a PDF folder or a file.\n"
      "\n"
      "The record editor: Left, Right, Home, End, Delete and Backspace edit a field,\n"
      "Enter takes it and Escape leaves without a change. To delete or amend, type\n"
      "part of the name (small letters and capitals alike), step through the matches\n"
      "with any key, back with Up or PgUp, and take one with Enter.\n"
      "With the product help mode on (setup, entry I), the product types field lists\n"
      "the types of records.hlp (built by entry H) that begin with what is typed:\n"
      "Down and Up choose one, Enter takes it. A letter that code page 437 lacks\n"
      "is stored as its nearest ones (an L with stroke as L, the euro sign as EUR);\n"
      "one with none is refused.\n"
      "\n"
      "CSV files (T on the menu, or from the shell; under the folder's lock):\n"
      "  catalog export [FILE]            the catalogue as CSV (RFC 4180, UTF-8) into\n"
      "                                   FILE, or standard output when none or -\n"
      "  catalog import [--dry-run] FILE  adds the rows of a CSV file at the end of\n"
      "                                   catalog.dat, all or none; --dry-run only\n"
      "                                   says what would be added\n"
      "The header row names the columns: name, product types, telephone, month,\n"
      "year, in any order; commas, semicolons or tabs, a byte order mark or none.\n"
      "Every row that cannot become a record is named on standard error with its\n"
      "line; then nothing is added and the status is 1.\n"
      "\n"
      "Undo: every change of the record editor or of an import is kept in the\n"
      "journal catalog.undo (the last 100). U on the menu shows the last change,\n"
      "its record before and after, and Y puts catalog.dat back as it was before\n"
      "it, while catalog.dat is as that change left it; U again goes further back.\n"};
  return kiv::runModule(kProgram, mainMenu, argc, argv);
}
