#include "printers_screen.h"

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue.h"
#include "cp437.h"
#include "error.h"
#include "hint_line_question.h"
#include "line_editor.h"
#include "print_service.h"
#include "printer.h"
#include "printer_destinations.h"
#include "printer_port_names.h"
#include "printer_settings.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr Colours kKeys{14, 6};
constexpr Colours kNotice{14, 6};

// The ports' box over the main menu: rows 6-19, columns 6-74, its shadow to row 20 and column 75.
constexpr int kTop = 6;
constexpr int kLeft = 6;
constexpr int kWidth = 69;
constexpr std::size_t kInner = kWidth - 2;
// Each port's two rows: the letter, the name and where it leads; below, where that comes from.
constexpr std::size_t kIndent = 12;  // "  A   LPT1  "
constexpr int kFirstPortRow = kTop + 3;

// The box of one port's choices, over the ports' box: rows 9-20, columns 10-70, its bottom below
// the ports' box's, so that the two frames never run along one row.
constexpr int kChoiceTop = 9;
constexpr int kChoiceLeft = 10;
constexpr int kChoiceWidth = 61;
constexpr std::size_t kChoiceInner = kChoiceWidth - 2;
constexpr int kFirstQueueRow = kChoiceTop + 3;
constexpr std::size_t kQueueRows = 5;
constexpr int kTypingRow = kFirstQueueRow + static_cast<int>(kQueueRows);

constexpr const char* kPortsHint = "A TO D CHOOSE WHERE A PORT LEADS : X BACK TO THE MENU";

char letterOf(std::size_t index) { return static_cast<char>('A' + index); }

using Routes = std::array<PortRoute, kPrinterPortNames.size()>;

// Where each port leads now; the print service is asked for its default queue once at most.
Routes currentRoutes(const PrinterSettings& settings) {
  std::optional<std::optional<std::string>> asked;
  const DefaultQueueQuestion defaultQueue = [&asked] {
    if (!asked) asked = defaultPrintQueue();
    return *asked;
  };
  Routes routes;
  for (std::size_t i = 0; i < routes.size(); ++i) routes[i] = routeOf(kPrinterPortNames[i], settings, defaultQueue);
  return routes;
}

// Where a port's destination comes from, in words.
std::string sourceWords(std::string_view port, const PortRoute& route) {
  switch (route.source) {
    case RouteSource::kVariable:
      return portVariable(port) + " SETS IT FOR THIS RUN, OVER THIS SCREEN";
    case RouteSource::kSettings:
      return "SET ON THIS SCREEN";
    case RouteSource::kDefault:
      break;
  }
  switch (route.fallback) {
    case DefaultRoute::kDevice:
      return "THE DEFAULT : THE PORT'S OWN DEVICE";
    case DefaultRoute::kDefaultQueue:
      return "THE DEFAULT : THE PRINT SERVICE'S DEFAULT QUEUE";
    case DefaultRoute::kPdfFolder:
      break;
  }
  return "THE DEFAULT : NO " + defaultDevice(port) + ", NO DEFAULT QUEUE";
}

// The port setup.dat chooses, empty when it names none (or there is no setup.dat: nothing is
// made by looking).
std::string portOfSetup(Files& files) {
  if (!files.exists("setup.dat")) return {};
  const std::string port = portToPrintOn(readSetup(files)).value_or("");
  return isPrinterPortName(port) ? port : std::string();
}

void drawPorts(TextConsole& console, const Routes& routes, const std::string& chosen) {
  const std::string title = "  PRINTERS : WHERE EACH PORT LEADS";
  const std::string setup = (chosen.empty() ? std::string("SETUP CHOOSES NO PORT") : "SETUP CHOOSES " + chosen) + "  ";
  const std::string blank(kInner, ' ');
  std::vector<std::string> inner = {title + std::string(kInner - title.size() - setup.size(), ' ') + setup, blank};
  std::vector<std::string> destinations;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const std::string port(kPrinterPortNames[i]);
    destinations.push_back(destinationText(destinationOf(routes[i].destination), kInner - kIndent - 1));
    inner.push_back(fittedTo(std::string("  ") + letterOf(i) + "   " + port + "  " + destinations.back(), kInner));
    inner.push_back(fittedTo(std::string(kIndent, ' ') + sourceWords(port, routes[i]), kInner));
  }
  inner.push_back(blank);
  inner.push_back(fittedTo("  X   BACK TO THE MAIN MENU", kInner));
  console.hideCursor();
  drawPopup(console, kTop, kLeft, kWidth, inner, colours::kFrame);
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const int row = kFirstPortRow + 2 * static_cast<int>(i);
    writeAt(console, row, kLeft + 3, std::string(1, letterOf(i)), kKeys);
    writeAt(console, row, kLeft + 1 + static_cast<int>(kIndent), destinations[i], colours::kValue);
  }
  writeAt(console, kTop + 12, kLeft + 3, "X", kKeys);
}

// The queues of the print service for the choice, or why there are none to offer.
struct Queues {
  PrintQueues found;
  std::string failure;
};

Queues askForQueues(TextConsole& console) {
  showHintLine(console, "ASKING THE PRINT SERVICE FOR ITS QUEUES ...");
  console.keepUp();
  try {
    return {listPrintQueues(), {}};
  } catch (const PrinterFailure& failure) {
    return {{}, failure.reason().cause};
  }
}

void drawChoices(TextConsole& console, std::string_view port, const Queues& queues, std::size_t first) {
  const std::string blank(kChoiceInner, ' ');
  std::vector<std::string> inner = {fittedTo("  " + std::string(port) + " : CHOOSE WHERE IT LEADS", kChoiceInner),
                                    blank};
  const std::vector<std::string>& names = queues.found.names;
  for (std::size_t row = 0; row < kQueueRows; ++row) {
    const std::size_t at = first + row;
    std::string line;
    if (at < names.size()) {
      const std::string mark = names[at] == queues.found.defaultQueue ? "  (THE DEFAULT QUEUE)" : "";
      line = "  " + std::to_string(row + 1) + "   " +
             shortenedFromTheFront(screenText(names[at]), kChoiceInner - 6 - mark.size()) + mark;
    } else if (row == 0 && names.empty()) {
      line = "      " + (queues.failure.empty() ? std::string("THE PRINT SERVICE HAS NO QUEUE") : queues.failure);
    }
    // More queues than rows: the last row says so, Down and Up show the others.
    if (row + 1 == kQueueRows && (first + kQueueRows < names.size() || first > 0)) {
      line = fittedTo(line, kChoiceInner - 12) + "DOWN, UP ..";
    }
    inner.push_back(fittedTo(line, kChoiceInner));
  }
  inner.push_back(blank);
  inner.push_back(fittedTo("  F   A PDF FOLDER        P   A FILE OR DEVICE", kChoiceInner));
  inner.push_back(fittedTo("  D   THE DEFAULT         X   NO CHANGE", kChoiceInner));
  console.hideCursor();
  drawPopup(console, kChoiceTop, kChoiceLeft, kChoiceWidth, inner, colours::kFrame);
  for (std::size_t row = 0; row < kQueueRows && first + row < names.size(); ++row) {
    writeAt(console, kFirstQueueRow + static_cast<int>(row), kChoiceLeft + 3, std::to_string(row + 1), kKeys);
  }
  for (const auto& [row, column, key] :
       {std::tuple{kTypingRow + 1, kChoiceLeft + 3, "F"}, std::tuple{kTypingRow + 1, kChoiceLeft + 27, "P"},
        std::tuple{kTypingRow + 2, kChoiceLeft + 3, "D"}, std::tuple{kTypingRow + 2, kChoiceLeft + 27, "X"}}) {
    writeAt(console, row, column, key, kKeys);
  }
}

// How a queue is to print: a PDF job, a text job or the raw stream; std::nullopt to choose again.
std::optional<std::string> askQueueForm(TextConsole& console, const std::string& queue) {
  const std::string keys = " : J PDF JOB : T TEXT JOB : R RAW STREAM : X BACK";
  showHintLine(console, shortenedFromTheFront(screenText(queue), kHintLineWidth - keys.size()) + keys);
  for (;;) {
    const Key key = console.readKey();
    const char c = key.hasCharacter ? upperCaseLetter(static_cast<char>(key.character)) : '\0';
    if (c == 'J') return spelledDestination(DestinationKind::kPdfJobs, queue);
    if (c == 'T') return spelledDestination(DestinationKind::kTextJobs, queue);
    if (c == 'R') return spelledDestination(DestinationKind::kRawJobs, queue);
    if (c == 'X' || key.isEscape()) return std::nullopt;
    console.beep();
  }
}

// A folder or path typed on the choice box's line with the suite's line editor, the proposal
// standing there first and the characters kept as typed, small letters too: Enter takes it (as
// UTF-8, blanks at either end left off), Escape or an empty line gives it up.
std::optional<std::string> typeOnTheLine(TextConsole& console, std::string_view label, std::string_view proposal) {
  const std::string caption = "  " + std::string(label) + " : ";
  writeAt(console, kTypingRow, kChoiceLeft + 1, fittedTo(caption, kChoiceInner), colours::kFrame);
  showHintLine(console, "ENTER TAKES IT : ESC GIVES IT UP : A PATH IS FROM THE DATA FOLDER");
  const int column = kChoiceLeft + 1 + static_cast<int>(caption.size());
  // The mask ends inside the box; a longer path goes on to the screen's edge.
  const LineField field{.place = {kTypingRow, column, kChoiceInner - caption.size() - 2},
                        .longest = static_cast<std::size_t>(81 - column),
                        .rule = characterAsTyped,
                        .waits = LineWaits::kEachKey,
                        .note = nullptr};
  const std::optional<std::string> typed = editLine(console, field, proposal);
  if (!typed) return std::nullopt;
  const std::string path = cp437AsUtf8(trimmed(*typed));
  if (path.empty()) return std::nullopt;
  return path;
}

// What the user chose for the port: a destination, "" for the default, std::nullopt for no
// change.
std::optional<std::string> choosePlace(TextConsole& console, std::string_view port) {
  const Queues queues = askForQueues(console);
  const std::vector<std::string>& names = queues.found.names;
  std::size_t first = 0;
  for (;;) {
    drawChoices(console, port, queues, first);
    // A print service that does not answer takes the queues away, never the other choices.
    showHintLine(console, !queues.failure.empty() ? queues.failure + " : F, P AND D STILL CHOOSE"
                          : names.empty() ? std::string("F A PDF FOLDER : P A PATH : D THE DEFAULT : X NO CHANGE")
                                          : "1 TO " + std::to_string(std::min(kQueueRows, names.size() - first)) +
                                                " CHOOSE A QUEUE : F FOLDER : P PATH : D DEFAULT : X NO CHANGE");
    const Key key = console.readKey();
    if (!key.hasCharacter) {
      if ((key.named == NamedKey::kDown || key.named == NamedKey::kPageDown) && first + kQueueRows < names.size()) {
        first += kQueueRows;
      } else if ((key.named == NamedKey::kUp || key.named == NamedKey::kPageUp) && first > 0) {
        first -= kQueueRows;
      } else {
        console.beep();
      }
      continue;
    }
    const char c = upperCaseLetter(static_cast<char>(key.character));
    if (c >= '1' && c < '1' + static_cast<char>(kQueueRows) &&
        first + static_cast<std::size_t>(c - '1') < names.size()) {
      if (std::optional<std::string> chosen = askQueueForm(console, names[first + static_cast<std::size_t>(c - '1')])) {
        return chosen;
      }
    } else if (c == 'F') {
      if (std::optional<std::string> folder = typeOnTheLine(console, "PDF FOLDER", std::string(kDefaultPdfFolder))) {
        return spelledDestination(DestinationKind::kPdfFolder, *folder);
      }
    } else if (c == 'P') {
      if (std::optional<std::string> path = typeOnTheLine(console, "FILE OR DEVICE", "")) return path;
    } else if (c == 'D') {
      return std::string();
    } else if (c == 'X' || key.isEscape()) {
      return std::nullopt;
    } else {
      console.beep();
    }
  }
}

// Keeps the choice; what the hint line then says: where the port leads now, or why not.
std::string keepChoice(std::string_view port, const std::string& destination) {
  try {
    savePortSetting(port, destination);
  } catch (const Error& failure) {
    if (failure.kind() != ErrorKind::kFile) throw;
    return shortenedFromTheFront(failure.what(), kHintLineWidth);
  }
  if (const std::string variable = portVariableSet(port); !variable.empty()) {
    return "KEPT : BUT " + variable + " STILL WINS FOR THIS RUN";
  }
  const std::string head = std::string(port) + " NOW LEADS TO ";
  if (destination.empty()) return head + "ITS DEFAULT";
  return head + destinationText(destinationOf(destination), kHintLineWidth - head.size());
}

}  // namespace

void showPrintersScreen(Frame& frame) {
  TextConsole& console = frame.console();
  std::string said;
  for (;;) {
    const PrinterSettings settings = readPrinterSettings();
    drawPorts(console, currentRoutes(settings), portOfSetup(frame.files()));
    if (!said.empty()) {
      showHintLine(console, said, kNotice);
    } else if (!settings.problem.empty()) {
      showHintLine(console, shortenedFromTheFront(settings.problem, kHintLineWidth), kNotice);
    } else {
      showHintLine(console, kPortsHint);
    }
    said.clear();
    char c = '\0';
    for (;;) {
      const Key key = console.readKey();
      c = key.hasCharacter ? upperCaseLetter(static_cast<char>(key.character)) : '\0';
      if (c == 'X' || key.isEscape()) return;
      if (c >= 'A' && c < letterOf(kPrinterPortNames.size())) break;
      console.beep();
    }
    const std::string_view port = kPrinterPortNames[static_cast<std::size_t>(c - 'A')];
    if (const std::optional<std::string> destination = choosePlace(console, port)) {
      said = keepChoice(port, *destination);
    }
  }
}

}  // namespace kiv
