// catalog, the menu program: the main menu, from which the record editor and every module are
// started by their keys.
#include <string>

#include "module_main.h"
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

void drawMainMenu(TextConsole& console) {
  console.hideCursor();
  console.setColour(colours::kPanel);
  console.clearScreen();
  drawPopup(console, 2, 16, 51, {"        MANUFACTURERS' CATALOGUE DATABASE        "}, colours::kFrame);
  drawMenuBackdrop(console);
  drawPopup(console, 20, 22, 39, {"  PRESS THE KEY OF A MENU ENTRY      "}, colours::kFrame);
}

void mainMenu(Frame& frame) {
  TextConsole& console = frame.console();
  for (;;) {
    drawMainMenu(console);
    bool redraw = false;
    while (!redraw) {
      const std::string key = console.readKeyUpper();
      if (key == "A" || key == "B" || key == "C") {
        if (key == "A") createRecord(frame);
        if (key == "B") deleteRecord(frame);
        if (key == "C") amendRecord(frame);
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
      "setup (D to I), and X makes the backup catalog.bak and leaves.\n"};
  return kiv::runModule(kProgram, mainMenu, argc, argv);
}
