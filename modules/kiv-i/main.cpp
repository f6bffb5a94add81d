// kiv-i, setup: the setup menu over the main menu, with the printer-port and help-mode menus;
// on leaving, setup.dat is rewritten with what was chosen, the rest carried over.
#include <string>

#include "catalogue.h"
#include "module_main.h"
#include "print_service.h"
#include "printer.h"
#include "printer_destinations.h"
#include "printer_port_names.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

constexpr Colours kKeyColours{14, 6};

struct Choices {
  std::string port;  // chosen in this run, else empty
  bool portChosen = false;
  std::string helpMode;
  bool helpChosen = false;
};

// The settings that leaving now would keep, on the hint line: the port and what it leads to,
// and the help mode, e.g. "LPT1 = printer-lpt1.txt : PRODUCT HELP ON", "LPT2 = THE PDF FOLDER
// printouts BY DEFAULT : PRODUCT HELP OFF".
void showCurrentSettings(TextConsole& console, const KeptSettings& old, const Choices& choices,
                         const PrinterSettings& printers) {
  const std::string port = choices.portChosen ? choices.port : old.port;
  const std::string help = choices.helpChosen ? choices.helpMode : old.helpMode;
  const std::string helpWords = help == "Y" ? " : PRODUCT HELP ON" : " : PRODUCT HELP OFF";
  std::string portWords;
  if (port.empty()) {
    portWords = "NO PORT CHOSEN YET";
  } else if (!isPrinterPortName(port)) {
    portWords = "setup.dat NAMES NO PORT (\"" + port + "\")";
  } else {
    // A port on its default says so, and which of the defaults it has.
    const PortRoute route = currentRouteOf(port, printers);
    const std::string byDefault = route.source == RouteSource::kDefault ? " BY DEFAULT" : "";
    const std::size_t room = kHintLineWidth - port.size() - 3 - byDefault.size() - helpWords.size();
    portWords = port + " = " + destinationText(destinationOf(route.destination), room) + byDefault;
  }
  showHintLine(console, portWords + helpWords);
}

void highlightKeys(TextConsole& console, int column, std::initializer_list<std::pair<int, const char*>> keys) {
  for (const auto& [row, key] : keys) writeAt(console, row, column, key, kKeyColours);
}

void drawSetupMenu(TextConsole& console) {
  console.setColour(colours::kMenu);
  console.hideCursor();
  drawMenuBackdrop(console);
  const std::string blank(27, ' ');
  drawPopup(console, 9, 25, 29,
            {"  PROGRAM SETUP            ", blank, "  A   SELECT PRINTER PORT  ", "  B   SELECT HELP MODE     ", blank,
             "  X   RETURN TO MAIN MENU  ", blank},
            colours::kFrame);
  highlightKeys(console, 28, {{12, "A"}, {13, "B"}, {15, "X"}});
}

void choosePort(TextConsole& console, Choices& choices) {
  drawBox(console, 9, 25, 29,
          {"  SELECT PRINTER PORT      ", std::string(27, ' '), "  A   LPT 1                ",
           "  B   LPT 2                ", "  C   COM 1                ", "  D   COM 2                ",
           "  X   SETUP MENU           "},
          colours::kFrame);
  highlightKeys(console, 28, {{12, "A"}, {13, "B"}, {14, "C"}, {15, "D"}, {16, "X"}});
  for (;;) {
    const std::string key = console.readKeyUpper();
    // A to D choose the ports in the order of the list.
    for (std::size_t i = 0; i < kPrinterPortNames.size(); ++i) {
      if (key == std::string(1, static_cast<char>('A' + i))) {
        choices.port = kPrinterPortNames[i];
        choices.portChosen = true;
        return;
      }
    }
    if (key == "X") return;
    console.beep();
  }
}

void chooseHelpMode(TextConsole& console, Choices& choices) {
  const std::string blank(41, ' ');
  drawBox(console, 9, 19, 43,
          {"  SELECT HELP MODE                       ", blank, "  A   PRODUCT HELP MODE ON               ", blank,
           "  B   PRODUCT HELP MODE OFF              ", blank, "  X   SETUP MENU                         "},
          colours::kFrame);
  highlightKeys(console, 22, {{12, "A"}, {14, "B"}, {16, "X"}});
  drawShadow(console, 9, 19, 9, 43);
  for (;;) {
    const std::string key = console.readKeyUpper();
    if (key == "A" || key == "B") {
      choices.helpMode = key == "A" ? "Y" : "N";
      choices.helpChosen = true;
      return;
    }
    if (key == "X") return;
    console.beep();
  }
}

void saveSettings(Frame& frame, const Choices& choices) {
  Files& files = frame.files();
  const KeptSettings old = settingsToKeep(readSetup(files));

  // setup.dat is written afresh, under a temporary name first and then in the old one's place
  // in one step, so a failure never leaves the settings lost.
  ReplacementFile fresh = files.startReplacement("setup.dat");
  fresh.writeLine((choices.portChosen ? choices.port : old.port) +
                  (choices.helpChosen ? choices.helpMode : old.helpMode));
  fresh.commit();
  frame.startProgram("catalog");
}

void setup(Frame& frame) {
  TextConsole& console = frame.console();
  Choices choices;
  // What setup.dat holds now; nothing is written, not even an empty file, before X.
  const KeptSettings old =
      frame.files().exists("setup.dat") ? settingsToKeep(readSetup(frame.files())) : KeptSettings{};
  const PrinterSettings printers = readPrinterSettings();
  drawSetupMenu(console);
  showCurrentSettings(console, old, choices, printers);
  for (;;) {
    const std::string key = console.readKeyUpper();
    if (key == "A") {
      choosePort(console, choices);
      drawSetupMenu(console);
      showCurrentSettings(console, old, choices, printers);
    } else if (key == "B") {
      chooseHelpMode(console, choices);
      drawSetupMenu(console);
      showCurrentSettings(console, old, choices, printers);
    } else if (key == "X") {
      saveSettings(frame, choices);
    } else {
      console.beep();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-i",
      "kiv-i is the setup: it chooses the printer port and the product help mode and\n"
      "keeps them in setup.dat; then it starts catalog again. It is one step of the\n"
      "manufacturers' catalogue suite, working in the current folder. The menu\n"
      "program catalog starts it (entry I, SETUP). The product help mode is the\n"
      "record editor's: on, it lists the product types of records.hlp while a\n"
      "record's product types are typed.\n"
      "Start catalog there instead of running kiv-i on its own.\n"};
  return kiv::runModule(kProgram, setup, argc, argv);
}
