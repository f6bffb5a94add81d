#include "printer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

#include "catalogue.h"
#include "menu_notice.h"
#include "numbers.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {

const char* const kPrintingHint = "ESC OR X STOPS THE PRINTOUT";

namespace {

class PrinterErrorPrompt final : public FailurePolicy {
 public:
  PrinterErrorPrompt(Frame& frame, const PrintPanel& panel) : frame_(frame), panel_(panel) {}
  void stepFailed(const Error& error) override { showPrinterError(frame_, panel_, printerErrorHint(error)); }

 private:
  Frame& frame_;
  const PrintPanel& panel_;
};

void writeFrameRow(TextConsole& console, const PrintPanel& panel, int row) {
  console.setColour(panel.panelColours);
  console.moveCursor(row, panel.frameColumn);
  console.writeLine(frameBlank(panel.frameWidth));
}

// The most a run of lines for the printer holds before it is sent, whatever the figure: a file or
// a queue's gathering gets long runs that cost few machine calls. A printer that takes its bytes
// slowly (a parallel printer at a few kilobytes a second, a pipe to a slow reader) looks at the
// keyboard itself while it waits, through the printout's progress.
constexpr std::size_t kLongestRun = 64 * 1024;

bool stopsPrintout(const Key& key) {
  return key.isEscape() || (key.hasCharacter && (key.character == 'X' || key.character == 'x'));
}

// Where a printout went, in few words: a path as it is; a document as its folder and name; a
// queue as "QUEUE office", "TEXT QUEUE office" or "RAW QUEUE office".
struct Place {
  std::string kind;  // before the name, with its blank
  std::string name;
};
Place placeOf(const PortDestination& destination, std::string_view document) {
  if (destination.kind.empty()) return {"", destination.name};
  if (destination.kind == "THE PDF FOLDER") {
    return {"", document.empty() ? destination.name : destination.name + "/" + std::string(document)};
  }
  const struct {
    std::string_view kind;
    std::string_view words;
  } kQueues[] = {{"THE PRINT QUEUE", "QUEUE"},
                 {"THE PRINT QUEUE FOR TEXT", "TEXT QUEUE"},
                 {"THE PRINT QUEUE FOR RAW BYTES", "RAW QUEUE"},
                 {"THE DEFAULT PRINT QUEUE", "DEFAULT QUEUE"},
                 {"THE DEFAULT PRINT QUEUE FOR TEXT", "DEFAULT TEXT QUEUE"},
                 {"THE DEFAULT PRINT QUEUE FOR RAW BYTES", "DEFAULT RAW QUEUE"}};
  std::string kind = destination.kind;
  for (const auto& queue : kQueues) {
    if (kind == queue.kind) kind = queue.words;
  }
  return {kind + (destination.name.empty() ? "" : " "), destination.name};
}

// "<what> WENT TO <port> = <place><tail>" in at most the hint line's width, the place's name
// shortened from its front when the whole would not fit, and "WENT " left out when even that is
// not enough; without a place to name, "<what> WENT TO <port><tail>".
std::string noticeWithPlace(const std::string& what, std::string_view port, const Place& place,
                            const std::string& tail) {
  for (const char* went : {" WENT TO ", " TO "}) {
    const std::string head = what + went + std::string(port);
    if (place.kind.empty() && place.name.empty()) {
      if (head.size() + tail.size() <= kHintLineWidth) return head + tail;
      continue;
    }
    const std::string before = head + " = " + place.kind;
    const std::size_t others = before.size() + tail.size();
    // A name shortened below a few characters tells nothing.
    if (others + 8 <= kHintLineWidth) return before + shortenedFromTheFront(place.name, kHintLineWidth - others) + tail;
  }
  return shortenedFromTheFront(what + tail, kHintLineWidth);
}

// Back to the menu program, everything closed as it can be: the user has given up the printout.
[[noreturn]] void leaveForMenu(Frame& frame) {
  frame.disarmFailurePolicy();
  frame.closeAllQuietly();
  frame.startProgram("catalog");
}

// How one pass of the printout ended: printed and handed over; stopped by the user with Escape or
// X, nothing more sent; or lost by the printer (a pipe whose reader went away), after the user had
// the failed step retried, so that the printout goes again from its first line.
enum class Pass { kPrinted, kStopped, kLost };

// The printout's progress on the panel: the figure follows the lines the printer has taken, and
// the stop keys are looked at whenever the printer asks whether to go on. The screen is brought up
// to date then too, so that a printer that waits long between its lines does not leave the
// terminal behind the figure (busy changes are sent in batches, and a batch may end only with the
// next change).
class PrintoutWatch final : public PrintoutProgress {
 public:
  PrintoutWatch(TextConsole& console, const PrintPanel& panel, long long total, Clock& clock)
      : console_(console), panel_(panel), total_(total), clock_(clock), lastShown_(clock.now()) {}

  void tookLines(long long lines) noexcept override {
    taken_ = std::min(total_, taken_ + lines);
    guarded([&] { showFigure(); });
  }
  bool goOn() noexcept override {
    guarded([&] {
      if (!stopped_ && console_.takeTypedKeyIf(stopsPrintout)) stopped_ = true;
      const Clock::Steady::time_point now = clock_.now();
      if (now - lastShown_ >= kPrintoutPace) {
        console_.showNow();
        lastShown_ = now;
      }
    });
    return !stopped_;
  }
  void tell(std::string_view words) noexcept override {
    guarded([&] {
      // The stop keys stay named where the line has room for both.
      const std::string both = std::string(words) + " : " + kPrintingHint;
      showHintLine(console_, both.size() <= kHintLineWidth ? both : shortenedFromTheFront(words, kHintLineWidth));
      console_.showNow();
    });
  }

  // Every line counts as taken: the printer has the whole printout.
  void tookAll() {
    taken_ = total_;
    showFigure();
  }
  bool allTaken() const { return taken_ == total_; }
  // A failure of the screen or the keyboard while the printer asked stopped the printout; it goes
  // on to the caller now that the printer is left in order.
  void rethrowFailure() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  template <class Work>
  void guarded(Work&& work) noexcept {
    if (failure_) return;
    try {
      work();
    } catch (...) {
      failure_ = std::current_exception();
      stopped_ = true;
    }
  }
  void showFigure() {
    const long long percentage = roundedShare(taken_, total_, 100);
    if (percentage == shown_) return;
    showPercentComplete(console_, panel_.statusRow, panel_.panelColours, PercentPhase::kProgress, percentage);
    shown_ = percentage;
  }

  TextConsole& console_;
  const PrintPanel& panel_;
  long long total_;
  long long taken_ = 0;
  long long shown_ = -1;
  bool stopped_ = false;
  std::exception_ptr failure_;
  Clock& clock_;
  Clock::Steady::time_point lastShown_;
};

// One pass of the printout: the lines, "100 % Complete", the form feed and the hand-over.
//
// The figure is drawn again only when it changes, which shows the same. The lines go to the
// printer in runs: each time the figure is about to change, the lines it stands for are sent
// first, so the printer receives the lines up to the figure shown, and a slow machine call is not
// paid for every line of a long report. After each run the keyboard is looked at, without
// waiting; a key typed before printing began is seen after the first run, which a queue or
// document destination has only gathered. A destination that makes a document of the printout
// takes its lines as it lays them on pages, at the hand-over: the figure runs then, and "100 %
// Complete" follows it.
Pass sendPrintout(Frame& frame, std::string_view name, const PrintPanel& panel, long long total) {
  TextConsole& console = frame.console();
  PrinterChannel& printer = frame.printer();
  LineReader reader = frame.files().openForReading(name);
  PrintoutWatch watch(console, panel, total, frame.clock());
  const auto passOf = [&](Sent sent) {
    if (sent == Sent::kStopped) watch.rethrowFailure();
    return sent == Sent::kPrintoutLost ? Pass::kLost : Pass::kStopped;
  };
  std::string_view line;
  long long given = 0;
  std::string run;
  long long inRun = 0;
  const auto sendRun = [&] {
    if (run.empty()) return Sent::kTaken;
    const Sent result = printer.sendLines(run, watch);
    given += inRun;
    run.clear();
    inRun = 0;
    return result;
  };
  // What the panel shows reaches the terminal before the first byte reaches the printer.
  console.showNow();
  while (reader.next(line)) {
    run.append(line).append("\r\n");
    ++inRun;
    if (roundedShare(given + inRun, total, 100) != roundedShare(given, total, 100) || run.size() >= kLongestRun) {
      if (const Sent sent = sendRun(); sent != Sent::kTaken) return passOf(sent);
      if (!watch.goOn()) return passOf(Sent::kStopped);
    }
  }
  if (const Sent sent = sendRun(); sent != Sent::kTaken) return passOf(sent);
  reader.close();
  const bool endShown = watch.allTaken();
  if (endShown) showPercentComplete(console, panel.statusRow, panel.panelColours, PercentPhase::kEnd, 100);
  if (const Sent sent = printer.endPrintout(watch); sent != Sent::kTaken) return passOf(sent);
  watch.rethrowFailure();
  if (!endShown) {
    watch.tookAll();
    showPercentComplete(console, panel.statusRow, panel.panelColours, PercentPhase::kEnd, 100);
  }
  return Pass::kPrinted;
}

}  // namespace

std::string_view printoutName(std::string_view title) {
  const struct {
    std::string_view title;
    std::string_view name;
  } kNames[] = {{kAlphabeticalListTitle, "ALPHABETICAL LIST"},
                {kDateOrderListTitle, "DATE ORDER LIST"},
                {kSelectedRecordsTitle, "SELECTED RECORDS"},
                {kProductTypesTitle, "PRODUCT TYPE LIST"}};
  for (const auto& known : kNames) {
    if (title == known.title) return known.name;
  }
  return "PRINTOUT";
}

std::string printoutNotice(std::string_view what, std::string_view port, const PrintoutReceipt& receipt,
                           long long lines) {
  std::string amount = receipt.pages > 0 ? groupedNumber(receipt.pages) + (receipt.pages == 1 ? " PAGE" : " PAGES")
                                         : groupedNumber(lines) + (lines == 1 ? " LINE" : " LINES");
  if (receipt.job != 0) amount += " : JOB " + std::to_string(receipt.job);
  return noticeWithPlace(std::string(what), port, placeOf(receipt.destination, receipt.document), " : " + amount);
}

std::string givenUpNotice(const PrinterChannel& printer) {
  const long long lines = printer.linesTaken();
  if (lines == 0 || !printer.printsAsItComes()) return "NOTHING WAS PRINTED";
  return noticeWithPlace("ONLY " + groupedNumber(lines) + (lines == 1 ? " LINE" : " LINES"), printer.named(),
                         placeOf(printer.destination(), ""), "");
}

std::string destinationText(const PortDestination& destination, std::size_t room) {
  std::string text = destination.kind;
  if (destination.name.empty()) return text;
  if (!text.empty()) text.push_back(' ');
  // The name gives up what the words before it leave no room for, down to a few characters.
  const std::size_t left = room > text.size() + 8 ? room - text.size() : 8;
  return text + shortenedFromTheFront(destination.name, left);
}

std::string printerReasonLine(const PrinterReason& reason) {
  if (reason.port.empty()) return shortenedFromTheFront(reason.cause, kHintLineWidth);
  // The port's variable, for the run that has it, else the menu's printers screen.
  const std::string variable =
      " : " + (!reason.variable.empty() ? reason.variable : std::string("P IN THE MENU")) + " CHANGES IT";
  const auto line = [&](std::size_t room, bool withVariable) {
    return reason.port + " IS " + destinationText(reason.destination, room) + " : " + reason.cause +
           (withVariable ? variable : "");
  };
  const std::size_t unlimited = std::string::npos;
  if (std::string full = line(unlimited, true); full.size() <= kHintLineWidth) return full;
  if (std::string plain = line(unlimited, false); plain.size() <= kHintLineWidth) return plain;
  const std::size_t others = reason.port.size() + 4 + 3 + reason.cause.size();
  return line(others < kHintLineWidth ? kHintLineWidth - others : 0, false);
}

std::string printerErrorHint(const Error& error) {
  if (const auto* failure = dynamic_cast<const PrinterFailure*>(&error);
      failure != nullptr && !failure->reason().empty()) {
    return printerReasonLine(failure->reason());
  }
  // A file the printing works with (the report, setup.dat): its own words say which and why.
  return shortenedFromTheFront(error.what(), kHintLineWidth);
}

std::string printingHint(std::string_view settingsProblem) {
  if (settingsProblem.empty()) return kPrintingHint;
  const std::string keys = "ESC OR X STOPS : ";
  return keys + shortenedFromTheFront(settingsProblem, kHintLineWidth - keys.size());
}

void showPrintingStart(Frame& frame, const PrintPanel& panel) {
  TextConsole& console = frame.console();
  showHintLine(console, printingHint(frame.printer().settingsProblem()));
  writeFrameRow(console, panel, panel.statusRow);
  writeFrameRow(console, panel, panel.errorRow);
  showStatusWord(console, panel.statusRow, panel.labelColumn, "Printing...", panel.labelColours);
  showPercentComplete(console, panel.statusRow, panel.panelColours, PercentPhase::kStart, 0);
  console.showNow();
}

PrinterSetup readPrinterSetup(Files& files) {
  const bool found = files.exists("setup.dat");
  if (std::optional<std::string> port = portToPrintOn(readSetup(files)))
    return {.port = std::move(*port), .badSetupHint = {}};
  const bool empty = files.sizeOf("setup.dat").value_or(0) == 0;
  const std::string_view what = !found  ? "THERE WAS NO setup.dat"
                                : empty ? "setup.dat IS EMPTY"
                                        : "THE LAST LINE OF setup.dat IS EMPTY";
  return {.port = {}, .badSetupHint = std::string(what) + " : I IN THE MENU CHOOSES THE PORT"};
}

bool openPrinterPort(Frame& frame, const PrintPanel& panel, const PrinterSetup& setup) {
  if (setup.isBad()) showBadSetupScreen(frame, panel, setup.badSetupHint);
  // A text that is none of the four names leaves the channel without a port, which says so.
  frame.printer().open(setup.port);
  return isPrinterPortName(setup.port);
}

bool openPrinterPort(Frame& frame, const PrintPanel& panel) {
  return openPrinterPort(frame, panel, readPrinterSetup(frame.files()));
}

void armPrinterErrorHandling(Frame& frame, const PrintPanel& panel) {
  frame.setFailurePolicy(std::make_unique<PrinterErrorPrompt>(frame, panel));
}

void printTextFile(Frame& frame, std::string_view name, const PrintPanel& panel) {
  Files& files = frame.files();
  std::string_view line;

  long long total = 0;
  // The second line of a title block holds the title between its frame characters.
  std::string title;
  {
    LineReader counting = files.openForReading(name);
    while (counting.next(line)) {
      if (++total == 2 && line.size() >= 2) title = line.substr(1, line.size() - 2);
    }
    counting.close();
  }

  for (Pass pass = sendPrintout(frame, name, panel, total); pass != Pass::kPrinted;
       pass = sendPrintout(frame, name, panel, total)) {
    if (pass == Pass::kStopped) {
      // Stopped: the printer ends the page or drops the printout (a failing form feed shows the
      // prompt), then the module goes on as after X at the prompt, the menu told why.
      frame.printer().stopPrintout();
      frame.handDownMenuNotice(menuNoticeText(MenuNotice::kPrintoutStopped));
      leaveForMenu(frame);
    }
    // The printer lost what it had taken: the printout goes again from its first line, and the
    // figure with it.
    showPrintingStart(frame, panel);
  }
  if (const std::optional<PrintoutReceipt>& receipt = frame.printer().receipt()) {
    frame.handDownMenuNotice(printoutNotice(printoutName(title), frame.printer().named(), *receipt, total));
  }
  frame.closeAll();
}

void showPrinterError(Frame& frame, const PrintPanel& panel, std::string_view reason) {
  TextConsole& console = frame.console();
  // The hint line says why while the prompt waits, and what it said before once the step goes
  // on.
  const HintLineSnapshot hint(console);
  writeFrameRow(console, panel, panel.errorRow);
  console.setColour(panel.errorColours);
  console.beep();
  console.moveCursor(panel.errorRow, panel.errorColumn);
  console.writeLine(panel.errorText);
  showHintLine(console, reason);
  if (console.readKeyUpper() == "X") {
    // A printout of this run handed over before (kiv-g's saving steps come after its printout)
    // has its notice already.
    if (!frame.printer().receipt()) frame.handDownMenuNotice(givenUpNotice(frame.printer()));
    leaveForMenu(frame);
  }
  writeFrameRow(console, panel, panel.errorRow);
  hint.restore(console);
}

void showBadSetupScreen(Frame& frame, const PrintPanel& panel, std::string_view hint) {
  TextConsole& console = frame.console();
  const BadSetupLayout& layout = panel.badSetup;
  if (layout.framed) {
    const std::vector<std::string> inner(static_cast<std::size_t>(layout.height - 2),
                                         std::string(static_cast<std::size_t>(panel.frameWidth - 2), ' '));
    drawBox(console, layout.top, panel.frameColumn, panel.frameWidth, inner, panel.panelColours);
    if (layout.shadow) drawShadow(console, layout.top, panel.frameColumn, layout.height, panel.frameWidth);
  } else {
    for (int row = layout.top; row < layout.top + layout.height; ++row) writeFrameRow(console, panel, row);
  }
  console.setColour(layout.textColours);
  console.beep();
  for (int i = 0; i < 3; ++i) {
    console.moveCursor(layout.textRow + i, layout.textColumn);
    console.writeLine(layout.texts[static_cast<std::size_t>(i)]);
  }
  showHintLine(console, hint);
  console.waitForKey();
  frame.startProgram("catalog");
}

void writeTitleBlock(OutputFile& out, std::string_view title) {
  const int width = static_cast<int>(title.size()) + 2;
  out.writeLine(frameTop(width));
  out.writeLine(frameInner(title));
  out.writeLine(frameBottom(width));
  out.writeLine("");
  out.writeLine("");
  out.writeLine("");
}

}  // namespace kiv
