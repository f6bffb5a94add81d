/*
 * Draws the newest change that can still count as two record boxes, the record as the change left
 * it above the one undo brings back, and on a yes has the journal code restore catalog.dat.
 * lastChange picks the change and tells whether the catalogue is still as it left it; the question
 * is asked only if it is. undoChange compares the contents again while copying, so a catalogue
 * altered while the question stood gets the same words as one altered before. Errors of kind kFile
 * are told to the user and end in the returned words; other kinds go on to the caller.
 */
#include "undo_screen.h"

#include <optional>
#include <string_view>

#include "catalogue.h"
#include "hint_line_question.h"
#include "numbers.h"
#include "record_box.h"
#include "record_editor.h"
#include "screen_kit.h"
#include "undo_journal.h"

namespace kiv {
namespace {

constexpr Colours kCaption{14, 6};
constexpr int kAfterTop = 7;    // the box of the record as the change left it
constexpr int kBeforeTop = 14;  // the record box, as undo puts it back

// The first line of the bytes, without its end; past a line end the change began with (a last
// line's end added before new records).
std::optional<std::string> firstRecord(std::string_view bytes) {
  if (bytes.starts_with("\r\n")) bytes.remove_prefix(2);
  if (bytes.starts_with("\n")) bytes.remove_prefix(1);
  if (bytes.empty()) return std::nullopt;
  // Without a line end find gives npos and substr takes everything, as for a last line without one
  // or for shown bytes cut off within a line.
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

void showRecordIn(TextConsole& console, int top, const std::optional<std::string>& line, std::string_view caption) {
  drawRecordBox(console, top);
  drawShadow(console, top, 12, 6, 59);
  // The recordBox places hold for a box whose top is row 14, so the upper box at 7 moves each
  // field up by 7 rows and the lower one by none.
  const int shift = top - 14;
  // No record is drawn as an empty line: all five fields come out empty. The record only views the
  // string, which the caller keeps alive for the whole call.
  const CatalogueRecord record(line ? std::string_view(*line) : std::string_view());
  const auto at = [&](FieldPlace place) { return FieldPlace{place.row + shift, place.column, place.width}; };
  showRecordField(console, at(recordBox::kName), record.manufacturer());
  showRecordField(console, at(recordBox::kProductTypes), record.productTypes());
  showRecordField(console, at(recordBox::kTelephone), record.telephone());
  showRecordField(console, at(recordBox::kMonth), record.catalogueMonth());
  showRecordField(console, at(recordBox::kYear), record.catalogueYear());
  // Centred on column 41: a caption of 23 characters starts at 41 - 11 = 30 and ends at 52.
  writeAt(console, top + 5, 41 - static_cast<int>(caption.size()) / 2, caption, kCaption);
}

std::string whatItDid(const JournalEntry& change) {
  const std::string line = groupedNumber(change.line);
  switch (change.kind) {
    case ChangeKind::kAdd:
      return " THE LAST CHANGE ADDED RECORD " + line + " ";
    case ChangeKind::kAmend:
      return " THE LAST CHANGE AMENDED RECORD " + line + " ";
    case ChangeKind::kDelete:
      return " THE LAST CHANGE DELETED RECORD " + line + " ";
    case ChangeKind::kImport:
      break;
  }
  return " THE LAST CHANGE IMPORTED " + groupedNumber(change.records) + " RECORDS FROM RECORD " + line + " ON ";
}

void showChange(TextConsole& console, const JournalEntry& change) {
  console.hideCursor();
  fillPanel(console, 6, 4, 16, 74, colours::kPanel);
  // A change that put in nothing leaves the upper box empty, one that took out nothing the lower.
  // Of an import only the first record is shown.
  showRecordIn(console, kAfterTop, firstRecord(change.shown), " AS THE CHANGE LEFT IT ");
  showRecordIn(console, kBeforeTop, firstRecord(change.removed), " AS UNDO PUTS IT BACK ");
  const std::string did = whatItDid(change);
  writeAt(console, 21, 41 - static_cast<int>(did.size()) / 2, did, Colours{0, 4});
}

}  // namespace

std::string undoLastChange(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  std::optional<LastChange> last;
  try {
    last = lastChange(files);
  } catch (const Error& error) {
    // An unreadable journal lands here too, as JournalUnreadable is an Error of kind kFile.
    if (error.kind() != ErrorKind::kFile) throw;
    frame.closeAllQuietly();
    tellUser(console, {"THE CATALOGUE OR ITS UNDO JOURNAL COULD NOT BE READ", screenText(error.what())});
    return "NOTHING WAS UNDONE";
  }
  // Also the answer when the journal has entries but the catalogue never took them or they are
  // already undone.
  if (!last) return "NOTHING TO UNDO";
  showChange(console, last->entry);
  const auto changedSince = [&] {
    sayOnHintLine(console, "catalog.dat CHANGED SINCE : THIS CHANGE CANNOT BE UNDONE");
    return "NOTHING WAS UNDONE";
  };
  if (!last->catalogueAsLeft) return changedSince();
  if (!askOnHintLine(console, "UNDO THIS CHANGE ? (Y/N)")) return "NOTHING WAS UNDONE";
  showPleaseWaitPopup(console);
  try {
    // An error returned, not thrown, comes from writing the journal after the catalogue was
    // replaced, so the undo still counts as done.
    if (const std::optional<Error> journal = undoChange(files, last->entry)) {
      frame.closeAllQuietly();
      tellUser(console,
               {"THE CHANGE IS UNDONE", "BUT ITS UNDO JOURNAL COULD NOT BE SAVED", screenText(journal->what())});
    }
    return "THE CHANGE IS UNDONE";
  } catch (const ChangedSince&) {
    // ChangedSince is itself an Error of kind kFile: this handler must stand before the general
    // one, or the user would be told of a failed save.
    frame.closeAllQuietly();
    return changedSince();
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::kFile) throw;
    frame.closeAllQuietly();
    tellUser(console, {"THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED", screenText(error.what())});
    return "NOTHING WAS UNDONE";
  }
}

}  // namespace kiv
