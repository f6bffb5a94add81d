/*
 * Takes a file name and one letter on the hint line, then runs an import or an export and returns
 * the words for the menu. Both ways go over the data twice: a first pass that stores nothing finds
 * the count for the question, and only a Y starts the pass that writes. The name travels in two
 * forms, the whole UTF-8 path for the file calls and a shortened code page 437 text for the
 * screen.
 */
#include "csv_screen.h"

#include <optional>

#include "cp437.h"
#include "csv_exchange.h"
#include "field_editor.h"
#include "hint_line_question.h"
#include "record_editor.h"
#include "screen_kit.h"

namespace kiv {
namespace {

constexpr Colours kNotice{14, 6};
constexpr FieldPlace kFileName{23, 16, 58};

// The first refusal and how many, for the hint line.
class FirstRefusal final : public ImportReport {
 public:
  void columnLeftOut(std::string_view) override {}
  void rowRefused(long long line, std::string_view why) override {
    if (!first_.empty()) return;
    first_ = (line > 0 ? "LINE " + std::to_string(line) + " : " : std::string()) + screenText(why);
  }
  void storedAs(long long, std::string_view, std::string_view) override {}
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

std::string importFrom(Frame& frame, const std::string& path, const std::string& shown) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  FirstRefusal refusal;
  showPleaseWaitPopup(console);
  // The trial run: the empty sink discards the records, so refusals and the count are known before
  // catalog.dat is touched.
  const ImportCount found = readCsvRecords(files, path, refusal, [](std::string_view) {});
  if (found.refused > 0) {
    sayOnHintLine(console, refusal.first() + " : " + countOf(found.refused, "BAD ROW", "BAD ROWS"));
    return "NOTHING WAS IMPORTED";
  }
  if (found.records == 0) return shown + " HOLDS NO RECORDS";
  if (!askOnHintLine(console,
                     "IMPORT " + countOf(found.records, "RECORD", "RECORDS") + " FROM " + shown + " ? (Y/N)")) {
    return "NOTHING WAS IMPORTED";
  }
  showPleaseWaitPopup(console);
  FirstRefusal again;
  // Reads the file again from the start, so the count reported at the end is this pass's, not the
  // one in the question. A refusal in this pass makes importFromFile keep nothing.
  const ImportCount imported = importFromFile(files, path, again);
  if (imported.refused > 0) {
    // The file changed since it was looked at.
    sayOnHintLine(console, again.first());
    return "NOTHING WAS IMPORTED";
  }
  return countOf(imported.records, "RECORD", "RECORDS") + " IMPORTED";
}

std::string exportTo(Frame& frame, const std::string& path, const std::string& shown) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  showPleaseWaitPopup(console);
  // Runs the whole export into an empty sink only to learn the record count for the question.
  const ExportCount count = exportCatalogue(files, [](std::string_view) {});
  FileStatus st;
  // Chooses the wording only; exportToFile makes its own checks of the path after the Y.
  const bool replaces = files.fileSystem().status(path, st) == 0;
  const std::string records = countOf(count.records, "RECORD", "RECORDS");
  if (!askOnHintLine(console, replaces ? "REPLACE " + shown + " WITH " + records + " ? (Y/N)"
                                       : "EXPORT " + records + " TO " + shown + " ? (Y/N)")) {
    return "NOTHING WAS EXPORTED";
  }
  showPleaseWaitPopup(console);
  const ExportCount written = exportToFile(files, path);
  return countOf(written.records, "RECORD", "RECORDS") + " EXPORTED";
}

}  // namespace

std::string exchangeCsvFile(Frame& frame) {
  TextConsole& console = frame.console();
  showHintLine(console, "");
  writeAt(console, 23, 6, "CSV FILE", colours::kFrame);
  const std::optional<std::string> typed = editField(console, kFileName, "", nullptr, TypedLetters::kAsTyped);
  if (!typed || typed->empty()) return "";
  // The name as typed, in code page 437, is the path in UTF-8.
  const std::string path = cp437AsUtf8(*typed);
  const std::string shown = shortenedFromTheFront(*typed, 36);
  showHintLine(console, "I IMPORTS FROM " + shown + " : E EXPORTS TO IT : ESC LEAVES", kNotice);
  for (;;) {
    const Key key = console.readKey();
    if (key.isEscape()) return "";
    // Clearing bit 0x20 folds the case: 'i' is 0x69 and becomes 0x49, 'I'. A key without a
    // character gives 0 and ends in the beep.
    const char letter = key.hasCharacter ? static_cast<char>(key.character & ~0x20) : 0;
    if (letter != 'I' && letter != 'E') {
      console.beep();
      continue;
    }
    try {
      return letter == 'I' ? importFrom(frame, path, shown) : exportTo(frame, path, shown);
    } catch (const Error& error) {
      // Only file failures become a pop-up; errors of other kinds go on to the caller.
      if (error.kind() != ErrorKind::kFile) throw;
      frame.closeAllQuietly();
      tellUser(console, {letter == 'I' ? "THE CSV FILE COULD NOT BE READ, OR THE CATALOGUE NOT SAVED"
                                       : "THE CSV FILE COULD NOT BE SAVED",
                         "NOTHING WAS CHANGED", screenText(error.what())});
      return "";
    }
  }
}

}  // namespace kiv
