#include "record_editor.h"

#include <optional>
#include <string>
#include <vector>

#include "capitals.h"
#include "catalogue.h"
#include "catalogue_file.h"
#include "error.h"
#include "field_editor.h"
#include "line_scan.h"
#include "numbers.h"
#include "product_help_box.h"
#include "record_box.h"
#include "record_values.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr Colours kCaption{14, 6};

constexpr FieldPlace kName = recordBox::kName;
constexpr FieldPlace kTypes = recordBox::kProductTypes;
constexpr FieldPlace kPhone = recordBox::kTelephone;
constexpr FieldPlace kMonth = recordBox::kMonth;
constexpr FieldPlace kYear = recordBox::kYear;
// Over the dots of the title box's field row.
constexpr FieldPlace kFindName{10, 29, CatalogueRecord::kManufacturer.width};
// The row above the record box, the lowest that the product help box may cover: the name just
// typed and the field being typed stay in sight.
constexpr int kAboveTheRecordBox = 13;

// The record box's bottom line drawn anew, with the caption (if any) in its middle.
void showCaption(TextConsole& console, const std::string& caption) {
  writeAt(console, 19, 12, frameBottom(59), colours::kFrame);
  if (!caption.empty()) writeAt(console, 19, 41 - static_cast<int>(caption.size()) / 2, caption, kCaption);
}

// The form: the panel, the title box with its field row, the record box with its masks.
void drawForm(TextConsole& console, const std::string& title, const std::string& fieldRow, const std::string& caption) {
  console.hideCursor();
  fillPanel(console, 7, 4, 15, 74, colours::kPanel);
  fillPanel(console, 22, 4, 4, 74, colours::kPanel);  // the menu's key prompt below
  drawPopup(console, 7, 16, 50, {fittedTo(" " + title, 48), std::string(48, ' '), fieldRow}, colours::kFrame);
  drawRecordBox(console);
  drawShadow(console, 14, 12, 6, 59);
  showCaption(console, caption);
}

void showRecord(TextConsole& console, const CatalogueRecord& record) {
  showRecordField(console, kName, record.manufacturer());
  showRecordField(console, kTypes, record.productTypes());
  showRecordField(console, kPhone, record.telephone());
  showRecordField(console, kMonth, record.catalogueMonth());
  showRecordField(console, kYear, record.catalogueYear());
}

constexpr const char* kTypingHint = " TYPE EACH FIELD AND PRESS ENTER : ESC LEAVES WITHOUT A CHANGE ";
constexpr const char* kHelpHint = " DOWN AND UP CHOOSE A PRODUCT TYPE : ENTER TAKES IT : ESC LEAVES ";
constexpr const char* kNoHelpList = " NO PRODUCT HELP LIST YET : MENU ENTRY H BUILDS IT ";
constexpr const char* kBlankRecord = " A RECORD OF BLANKS IS NOT SAVED : TYPE ITS NAME, OR ESC LEAVES ";

// A text field, filled with blanks to its width (what the user typed in capitals, the rest as it
// stood); std::nullopt when the user leaves with Escape.
std::optional<std::string> typeTextField(TextConsole& console, const FieldPlace& place, std::string_view current,
                                         FieldChoices* choices = nullptr) {
  std::optional<std::string> typed = editField(console, place, std::string(trimmedRight(current)), choices);
  if (!typed) return std::nullopt;
  const std::string value = fittedTo(*typed, place.width);
  console.setColour(colours::kValue);
  console.moveCursor(place.row, place.column);
  console.writeText(value);
  return value;
}

// What a typed month or year stands for, with the advice the hint line gives when it is none.
FieldReading monthWord(const std::string& typed) {
  FieldReading reading = readMonth(typed);
  if (!reading.value) {
    reading.refusal = " " + reading.refusal +
                      (reading.ambiguous ? " : TYPE MORE OF THE NAME " : " : TYPE 1 TO 12 OR THE START OF ITS NAME ");
  }
  return reading;
}

FieldReading yearValue(const std::string& typed) {
  FieldReading reading = readYear(typed);
  if (!reading.value)
    reading.refusal = " " + reading.refusal + " : TYPE ITS FOUR DIGITS, OR ???? WHEN IT IS NOT KNOWN ";
  return reading;
}

// Types the month or the year until it is one; a refusal beeps, says why on the hint line and
// keeps the typed text to correct. std::nullopt on Escape.
template <class Check>
std::optional<std::string> typeChecked(TextConsole& console, const FieldPlace& place, std::string initial,
                                       Check check) {
  for (;;) {
    const std::optional<std::string> typed = editField(console, place, initial);
    if (!typed) return std::nullopt;
    const FieldReading checked = check(*typed);
    if (checked.value) {
      showFormLine(console, kTypingHint);
      writeAt(console, place.row, place.column, *checked.value, colours::kValue);
      return checked.value;
    }
    console.beep();
    showFormLine(console, checked.refusal);
    initial = *typed;
  }
}

std::optional<std::string> typeMonth(TextConsole& console, std::string_view current) {
  return typeChecked(console, kMonth, current == kNoMonth ? std::string() : std::string(trimmedRight(current, '.')), monthWord);
}

std::optional<std::string> typeYear(TextConsole& console, std::string_view current) {
  return typeChecked(console, kYear, current == kNoYear ? std::string() : std::string(current), yearValue);
}

// Whether setup.dat has product help on: its help mode, the last character of its last line, is
// Y. The editor makes no setup.dat: none, or one that cannot be read, is help off.
bool productHelpOn(Files& files) {
  try {
    return files.exists("setup.dat") && readSetup(files).helpMode() == "Y";
  } catch (const Error& failure) {
    if (failure.kind() != ErrorKind::kFile) throw;
    return false;
  }
}

// The product types field. With product help on, the types of records.hlp, read once as the field
// begins, are offered above the record box while it is typed; the hint line says how to take one,
// or that there is no list yet, and is as it was again when the field ends.
std::optional<std::string> typeProductTypes(Frame& frame, std::string_view current) {
  TextConsole& console = frame.console();
  if (!productHelpOn(frame.files())) return typeTextField(console, kTypes, current);
  Files& files = frame.files();
  ProductHelpList list;
  try {
    if (files.exists("records.hlp")) readEachLine(files, "records.hlp", [&](std::string_view line) { list.add(line); });
    list.complete();
  } catch (const Error& failure) {
    if (failure.kind() != ErrorKind::kFile) throw;
    // A list that cannot be read is no list: the field is typed without it, and menu entry H
    // builds it afresh.
    frame.closeAllQuietly();
    list = ProductHelpList();
  }
  const SavedCells hint(console.screen(), 21, 1, 1, kColumns);
  std::optional<std::string> value;
  if (list.empty()) {
    showFormLine(console, kNoHelpList);
    value = typeTextField(console, kTypes, current);
  } else {
    ProductHelpBox box(console, kTypes, kAboveTheRecordBox, list);
    showFormLine(console, kHelpHint);
    value = typeTextField(console, kTypes, current, &box);
  }
  hint.restore(console);
  return value;
}

bool isBlankRecord(const RecordFields& fields) {
  const auto blank = [](const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; };
  return blank(fields.manufacturer) && blank(fields.productTypes) && blank(fields.telephone) &&
         fields.catalogueMonth == kNoMonth && fields.catalogueYear == kNoYear;
}

// All five fields, starting from the record's current ones; std::nullopt on Escape. A record of
// blanks alone is refused with a beep and a word on the hint line, and typed again.
std::optional<RecordFields> typeRecord(Frame& frame, const CatalogueRecord& current) {
  TextConsole& console = frame.console();
  showFormLine(console, kTypingHint);
  std::string start(current.line());
  for (;;) {
    const CatalogueRecord from(start);
    RecordFields fields;
    std::optional<std::string> value;
    if (!(value = typeTextField(console, kName, from.manufacturer()))) return std::nullopt;
    fields.manufacturer = *value;
    if (!(value = typeProductTypes(frame, from.productTypes()))) return std::nullopt;
    fields.productTypes = *value;
    if (!(value = typeTextField(console, kPhone, from.telephone()))) return std::nullopt;
    fields.telephone = *value;
    if (!(value = typeMonth(console, from.catalogueMonth()))) return std::nullopt;
    fields.catalogueMonth = *value;
    if (!(value = typeYear(console, from.catalogueYear()))) return std::nullopt;
    fields.catalogueYear = *value;
    if (!isBlankRecord(fields)) return fields;
    console.beep();
    showFormLine(console, kBlankRecord);
    start = composeRecord(fields);
  }
}

}  // namespace

void tellUser(TextConsole& console, const std::vector<std::string>& lines) {
  std::size_t width = 15;
  for (const std::string& line : lines) width = std::max(width, line.size() + 2);
  width = std::min<std::size_t>(width, 72);
  std::vector<std::string> inner;
  for (const std::string& line : lines) {
    std::string text = line.substr(0, width - 2);
    const std::size_t left = (width - text.size()) / 2;
    inner.push_back(fittedTo(std::string(left, ' ') + text, width));
  }
  inner.push_back(fittedTo(std::string((width - 13) / 2, ' ') + "Press Any Key", width));
  const int boxWidth = static_cast<int>(width) + 2;
  const int left = 41 - boxWidth / 2;
  console.beep();
  drawPopup(console, 12, left, boxWidth, inner, colours::kSmallPopup);
  console.waitForKey();
}

namespace {

// Runs a change of catalog.dat; a failure leaves the file as it was and is shown, not fatal.
template <class Change>
bool save(Frame& frame, Change change) {
  TextConsole& console = frame.console();
  showPleaseWaitPopup(console);
  try {
    change(frame.files());
    return true;
  } catch (const RecordChanged&) {
    frame.closeAllQuietly();
    tellUser(console, {"THE RECORD WAS CHANGED MEANWHILE", "NOTHING WAS SAVED"});
    return false;
  } catch (const NotDurable& notDurable) {
    // Saved, but a power cut now could still take the change back.
    frame.closeAllQuietly();
    tellUser(console, {"THE CHANGE IS IN THE CATALOGUE BUT COULD NOT BE MADE DURABLE:", upperCase(notDurable.cause())});
    return true;
  } catch (const Error& error) {
    // The file's failures only, as below: the end of the keys still ends the program.
    if (error.kind() != ErrorKind::kFile) throw;
    frame.closeAllQuietly();
    tellUser(console, {"THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED", error.what()});
    return false;
  }
}

// A record found by name, with its place in the file.
struct Found {
  long long index;
  std::string line;
};

// Whether the record's name holds the text wanted (in capitals), both compared in the capitals
// of code page 437, so that "acme" finds "acme tools" and "MÜ" both "MüLLER" and "MÜLLER". An
// empty line holds nothing.
bool nameHolds(std::string_view line, std::string_view wanted) {
  if (line.empty()) return false;
  const std::string_view name = CatalogueRecord(line).manufacturer();
  char capitals[CatalogueRecord::kManufacturer.width];
  for (std::size_t i = 0; i < name.size(); ++i) {
    capitals[i] = static_cast<char>(capitalInCodePage(static_cast<std::uint8_t>(name[i])));
  }
  return std::string_view(capitals, name.size()).find(wanted) != std::string_view::npos;
}

// What a key does while a record found is shown.
enum class Answer { kTake, kLeave, kBack, kOn };

// Asks for part of a name and lets the user step through the records whose name holds it:
// Enter takes the record shown, Up and Page Up show the one before (before the first, the last),
// any other key the next (after the last, the first again), Escape leaves. std::nullopt when
// nothing was taken.
std::optional<Found> findRecord(Frame& frame, const std::string& title) {
  TextConsole& console = frame.console();
  drawForm(console, title, " FIND NAME  ................................... ", " ENTER = THIS ONE : ANY KEY = NEXT ");
  showFormLine(console, " TYPE PART OF THE NAME AND PRESS ENTER : ESC LEAVES ");
  const std::optional<std::string> typed = editField(console, kFindName, "");
  if (!typed) return std::nullopt;
  writeAt(console, 10, 29, *typed, colours::kValue);
  const std::string wanted = capitalsInCodePage(*typed);

  Files& files = frame.files();
  try {
    long long matches = 0;
    {
      files.ensureFileExists("catalog.dat");
      LineReader reader = files.openForReading("catalog.dat");
      std::string_view line;
      while (reader.next(line)) {
        if (nameHolds(line, wanted)) ++matches;
      }
    }
    if (matches == 0) {
      tellUser(console, {"NO RECORDS FOUND"});
      return std::nullopt;
    }
    const auto show = [&](long long number, std::string_view line) {
      showFormLine(console, " RECORD : " + formatNumber(number) + " of " + formatNumber(matches) + " : ESC LEAVES ");
      showRecord(console, CatalogueRecord(line));
      const Key key = console.readKey();
      if (key.isEnter()) return Answer::kTake;
      if (key.isEscape()) return Answer::kLeave;
      if (key.named == NamedKey::kUp || key.named == NamedKey::kPageUp) return Answer::kBack;
      return Answer::kOn;
    };
    // Each pass reads the catalogue from its first line and shows the matches from the one
    // wanted first; a step back starts a pass that goes as far as the match before. The last
    // match is found by a whole pass.
    constexpr long long kTheLast = 0;
    long long wantedFirst = 1;
    for (;;) {
      LineReader reader = files.openForReading("catalog.dat");
      std::string_view line;
      long long number = 0;
      long long current = 0;  // the number of the match shown last
      std::optional<Found> last;
      Answer answer = Answer::kOn;
      for (long long index = 0; reader.next(line); ++index) {
        if (!nameHolds(line, wanted)) continue;
        ++number;
        if (wantedFirst == kTheLast) {
          last = Found{index, std::string(line)};
          continue;
        }
        if (number < wantedFirst) continue;
        current = number;
        answer = show(number, line);
        if (answer == Answer::kTake) {
          Found found{index, std::string(line)};
          reader.close();
          return found;
        }
        if (answer != Answer::kOn) break;
      }
      reader.close();
      if (answer == Answer::kLeave) return std::nullopt;
      // The matches went meanwhile (the catalogue was changed): say so, rather than look again and
      // again without a key.
      if (number == 0) {
        tellUser(console, {"NO RECORDS FOUND"});
        return std::nullopt;
      }
      if (last) {
        current = number;
        answer = show(number, last->line);
        if (answer == Answer::kTake) return last;
        if (answer == Answer::kLeave) return std::nullopt;
      } else if (current == 0) {
        // Fewer matches than before: the last of them is the one before.
        wantedFirst = kTheLast;
        continue;
      }
      if (answer == Answer::kBack) {
        wantedFirst = current > 1 ? current - 1 : kTheLast;
      } else {
        wantedFirst = 1;
      }
    }
  } catch (const Error& failure) {
    // A catalogue that cannot be made or read (a read-only folder, a named pipe, a disk that fails
    // between two keys) is said here, and the menu goes on. Only the file's failures: the end of
    // the keys, or a screen that cannot be shown, still ends the program.
    if (failure.kind() != ErrorKind::kFile) throw;
    frame.closeAllQuietly();
    tellUser(console, {"THE CATALOGUE COULD NOT BE READ", failure.what()});
    return std::nullopt;
  }
}

}  // namespace

bool createRecord(Frame& frame) {
  TextConsole& console = frame.console();
  drawForm(console, "CREATE NEW REFERENCE", std::string(48, ' '), " ENTER = NEXT FIELD : ESC = MENU ");
  const std::optional<RecordFields> fields = typeRecord(frame, CatalogueRecord(""));
  if (!fields) return false;
  const std::string record = composeRecord(*fields);
  return save(frame, [&](Files& files) { appendRecord(files, record); });
}

bool deleteRecord(Frame& frame) {
  const std::optional<Found> found = findRecord(frame, "DELETE OLD REFERENCE");
  if (!found) return false;
  // The question takes the place of the title box, so that the record stays readable below it.
  TextConsole& console = frame.console();
  fillPanel(console, 7, 16, 6, 51, colours::kPanel);
  showCaption(console, "");
  showFormLine(console, " Y DELETES THE RECORD SHOWN : N KEEPS IT ");
  if (!askYesNo(console, 7, 27, colours::kFrame, kCaption, " Delete This Reference ?")) return false;
  return save(frame, [&](Files& files) { replaceRecord(files, found->index, found->line, std::nullopt); });
}

bool amendRecord(Frame& frame) {
  const std::optional<Found> found = findRecord(frame, "AMEND REFERENCE");
  if (!found) return false;
  TextConsole& console = frame.console();
  showCaption(console, " ENTER = NEXT FIELD : ESC = MENU ");
  const std::optional<RecordFields> fields = typeRecord(frame, CatalogueRecord(found->line));
  if (!fields) return false;
  const std::string record = composeRecord(*fields);
  return save(frame, [&](Files& files) { replaceRecord(files, found->index, found->line, record); });
}

}  // namespace kiv
