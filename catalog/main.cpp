// catalog, the menu program: the main menu, from which every module is started by its key.
#include <string>

#include "module_main.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

struct MenuChoice {
  char key;
  const char* program;
};

// The record editor (A, B, C) is not among these yet: those keys beep like any key not offered.
constexpr MenuChoice kChoices[] = {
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
  drawMainMenu(console);
  for (;;) {
    const std::string key = console.readKeyUpper();
    for (const MenuChoice& choice : kChoices) {
      if (key.size() == 1 && key[0] == choice.key && frame.programExists(choice.program)) {
        frame.startProgram(choice.program);
      }
    }
    console.beep();
  }
}

}  // namespace

int main() { return kiv::runModule("catalog", mainMenu); }
