// catalog, the menu program: the main menu, from which the record editor and every module are
// started by their keys.
#include <string>

#include "menu_notice.h"
#include "module_main.h"
#include "printers_screen.h"
#include "record_editor.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

struct MenuChoice {
  char key;
  const char* program;
};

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
  if (!files.exists("catalog.dat")) {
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
  std::string confirmation = takeMenuNotice();
  for (;;) {
    drawMainMenu(frame);
    if (!confirmation.empty()) {
      // A notice too long to be followed by the prompt (a printout's, which names where it went)
      // stands alone.
      const std::string withPrompt = confirmation + " : " + kPrompt;
      showHintLine(console, withPrompt.size() <= kHintLineWidth ? withPrompt : confirmation, kNotice);
    }
    bool redraw = false;
    while (!redraw) {
      const std::string key = console.readKeyUpper();
      if (!confirmation.empty()) {
        confirmation.clear();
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
      "Down and Up choose one, Enter takes it.\n"};
  return kiv::runModule(kProgram, mainMenu, argc, argv);
}
