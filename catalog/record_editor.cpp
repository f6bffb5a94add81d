#include "record_editor.h"

#include <optional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "catalogue_file.h"
#include "error.h"
#include "numbers.h"
#include "record_box.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr Colours kCaption{14, 6};
constexpr Colours kRecordLine{0, 4};

constexpr const char* kNoYear = "????";

constexpr FieldPlace kName = recordBox::kName;
constexpr FieldPlace kTypes = recordBox::kProductTypes;
constexpr FieldPlace kPhone = recordBox::kTelephone;
constexpr FieldPlace kMonth = recordBox::kMonth;
constexpr FieldPlace kYear = recordBox::kYear;

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string trimmedRight(std::string_view text, char fill = ' ') {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == fill) --end;
  return std::string(text.substr(0, end));
}

// The form: the panel, the title box with its field row, the record box with its masks.
void drawForm(TextConsole& console, const std::string& title, const std::string& fieldRow, const std::string& caption) {
  console.hideCursor();
  fillPanel(console, 7, 4, 15, 74, colours::kPanel);
  fillPanel(console, 22, 1, 2, 80, colours::kPanel);  // the menu's key prompt below
  drawPopup(console, 7, 16, 50, {padded(" " + title, 48), std::string(48, ' '), fieldRow}, colours::kFrame);
  drawRecordBox(console);
  drawShadow(console, 14, 12, 6, 59);
  showStatusWord(console, 19, 41 - static_cast<int>(caption.size()) / 2, caption, kCaption);
}

void showHint(TextConsole& console, const std::string& hint) {
  console.setColour(colours::kPanel);
  console.moveCursor(21, 4);
  console.writeText(std::string(74, ' '));
  showStatusWord(console, 21, 41 - static_cast<int>(hint.size()) / 2, hint, kRecordLine);
}

void showRecord(TextConsole& console, const CatalogueRecord& record) {
  showRecordField(console, kName, record.manufacturer());
  showRecordField(console, kTypes, record.productTypes());
  showRecordField(console, kPhone, record.telephone());
  showRecordField(console, kMonth, record.catalogueMonth());
  showRecordField(console, kYear, record.catalogueYear());
}

// Types one field; std::nullopt when the user leaves with Escape.
std::optional<std::string> typeField(TextConsole& console, const FieldPlace& place, const std::string& initial) {
  showRecordField(console, place, "");
  console.setColour(colours::kValue);
  console.moveCursor(place.row, place.column);
  return console.readLine({.limit = place.width, .escapeCancels = true, .initial = initial});
}

// A text field in capitals, filled with blanks to its width.
std::optional<std::string> typeTextField(TextConsole& console, const FieldPlace& place, std::string_view current) {
  std::optional<std::string> typed = typeField(console, place, trimmedRight(current));
  if (!typed) return std::nullopt;
  const std::string value = padded(upperCase(*typed), place.width);
  console.setColour(colours::kValue);
  console.moveCursor(place.row, place.column);
  console.writeText(value);
  return value;
}

// The month word for what was typed: a month's number, the start of its name, or nothing (or
// question marks) for no month.
std::optional<std::string> monthWord(const std::string& typed) {
  const std::string text = upperCase(trimmedRight(typed));
  if (text.empty() || text.find_first_not_of('?') == std::string::npos) return std::string(kNoMonth);
  if (text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 2) {
    const int number = std::stoi(text);
    if (number >= 1 && number <= 12) return std::string(kMonthWords[number - 1]);
    return std::nullopt;
  }
  std::optional<std::string> found;
  for (const std::string_view word : kMonthWords) {
    const std::string name = trimmedRight(word, '.');
    if (name.compare(0, text.size(), text) == 0 || text == word) {
      if (found) return std::nullopt;  // "JU" is June or July
      found = std::string(word);
    }
  }
  return found;
}

std::optional<std::string> typeMonth(TextConsole& console, std::string_view current) {
  std::string initial = current == kNoMonth ? std::string() : trimmedRight(current, '.');
  for (;;) {
    const std::optional<std::string> typed = typeField(console, kMonth, initial);
    if (!typed) return std::nullopt;
    if (const std::optional<std::string> word = monthWord(*typed)) {
      showStatusWord(console, kMonth.row, kMonth.column, *word, colours::kValue);
      return word;
    }
    console.beep();
    initial.clear();
  }
}

std::optional<std::string> typeYear(TextConsole& console, std::string_view current) {
  std::string initial = current == kNoYear ? std::string() : std::string(current);
  for (;;) {
    const std::optional<std::string> typed = typeField(console, kYear, initial);
    if (!typed) return std::nullopt;
    const std::string text = trimmedRight(*typed);
    std::optional<std::string> year;
    if (text.empty() || text == kNoYear) {
      year = kNoYear;
    } else if (text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos) {
      year = text;
    }
    if (year) {
      showStatusWord(console, kYear.row, kYear.column, *year, colours::kValue);
      return year;
    }
    console.beep();
    initial.clear();
  }
}

// All five fields, starting from the record's current ones; std::nullopt on Escape.
std::optional<RecordFields> typeRecord(TextConsole& console, const CatalogueRecord& current) {
  showHint(console, " TYPE EACH FIELD AND PRESS ENTER : ESC LEAVES WITHOUT A CHANGE ");
  RecordFields fields;
  std::optional<std::string> value;
  if (!(value = typeTextField(console, kName, current.manufacturer()))) return std::nullopt;
  fields.manufacturer = *value;
  if (!(value = typeTextField(console, kTypes, current.productTypes()))) return std::nullopt;
  fields.productTypes = *value;
  if (!(value = typeTextField(console, kPhone, current.telephone()))) return std::nullopt;
  fields.telephone = *value;
  if (!(value = typeMonth(console, current.catalogueMonth()))) return std::nullopt;
  fields.catalogueMonth = *value;
  if (!(value = typeYear(console, current.catalogueYear()))) return std::nullopt;
  fields.catalogueYear = *value;
  return fields;
}

void pleaseWait(TextConsole& console) {
  showPleaseWait(console, 14, 32);
  drawShadow(console, 14, 32, 3, 18);
}

// A pop-up with a message and a key; then back to the menu.
void tellUser(TextConsole& console, const std::vector<std::string>& lines) {
  std::size_t width = 15;
  for (const std::string& line : lines) width = std::max(width, line.size() + 2);
  width = std::min<std::size_t>(width, 72);
  std::vector<std::string> inner;
  for (const std::string& line : lines) {
    std::string text = line.substr(0, width - 2);
    const std::size_t left = (width - text.size()) / 2;
    inner.push_back(padded(std::string(left, ' ') + text, width));
  }
  inner.push_back(padded(std::string((width - 13) / 2, ' ') + "Press Any Key", width));
  const int boxWidth = static_cast<int>(width) + 2;
  const int left = 41 - boxWidth / 2;
  console.beep();
  drawPopup(console, 12, left, boxWidth, inner, colours::kSmallPopup);
  console.waitForKey();
}

// Runs a change of catalog.dat; a failure leaves the file as it was and is shown, not fatal.
template <class Change>
bool save(Frame& frame, Change change) {
  TextConsole& console = frame.console();
  pleaseWait(console);
  try {
    change(frame.files());
    return true;
  } catch (const RecordChanged&) {
    frame.closeAllQuietly();
    tellUser(console, {"THE RECORD WAS CHANGED MEANWHILE", "NOTHING WAS SAVED"});
    return false;
  } catch (const Error& error) {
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

// Asks for part of a name and lets the user step through the records whose name holds it:
// Enter takes the record shown, any other key shows the next (after the last, the first again),
// Escape leaves. std::nullopt when nothing was taken.
std::optional<Found> findRecord(Frame& frame, const std::string& title) {
  TextConsole& console = frame.console();
  drawForm(console, title, " FIND NAME  ................................... ", " ENTER = THIS ONE : ANY KEY = NEXT ");
  showHint(console, " TYPE PART OF THE NAME AND PRESS ENTER : ESC LEAVES ");
  console.setColour(colours::kValue);
  console.moveCursor(10, 29);
  const std::optional<std::string> typed = console.readLine({.limit = 35, .escapeCancels = true});
  if (!typed) return std::nullopt;
  const std::string wanted = upperCase(*typed);
  showStatusWord(console, 10, 29, wanted, colours::kValue);

  Files& files = frame.files();
  files.ensureFileExists("catalog.dat");
  long long matches = 0;
  {
    LineReader reader = files.openForReading("catalog.dat");
    std::string_view line;
    while (reader.next(line)) {
      if (CatalogueRecord(line).manufacturer().find(wanted) != std::string_view::npos && !line.empty()) ++matches;
    }
  }
  if (matches == 0) {
    tellUser(console, {"NO RECORDS FOUND"});
    return std::nullopt;
  }
  for (;;) {
    LineReader reader = files.openForReading("catalog.dat");
    std::string_view line;
    long long shown = 0;
    for (long long index = 0; reader.next(line); ++index) {
      if (line.empty() || CatalogueRecord(line).manufacturer().find(wanted) == std::string_view::npos) continue;
      ++shown;
      showHint(console, " RECORD : " + formatNumber(shown) + " of " + formatNumber(matches) + " : ESC LEAVES ");
      showRecord(console, CatalogueRecord(line));
      const Key key = console.readKey();
      if (key.hasCharacter && (key.character == 13 || key.character == 10)) {
        Found found{index, std::string(line)};
        reader.close();
        return found;
      }
      if (key.hasCharacter && key.character == 27) return std::nullopt;
    }
    // The matches went meanwhile (the catalogue was changed): say so, rather than look again and
    // again without a key.
    if (shown == 0) {
      reader.close();
      tellUser(console, {"NO RECORDS FOUND"});
      return std::nullopt;
    }
  }
}

}  // namespace

void createRecord(Frame& frame) {
  TextConsole& console = frame.console();
  drawForm(console, "CREATE NEW REFERENCE", std::string(48, ' '), " ENTER = NEXT FIELD : ESC = MENU ");
  const std::optional<RecordFields> fields = typeRecord(console, CatalogueRecord(""));
  if (!fields) return;
  const std::string record = composeRecord(*fields);
  save(frame, [&](Files& files) { appendRecord(files, record); });
}

void deleteRecord(Frame& frame) {
  const std::optional<Found> found = findRecord(frame, "DELETE OLD REFERENCE");
  if (!found) return;
  if (!askYesNo(frame.console(), 14, 27, colours::kFrame, kCaption, " Delete This Reference ?")) return;
  save(frame, [&](Files& files) { replaceRecord(files, found->index, found->line, std::nullopt); });
}

void amendRecord(Frame& frame) {
  const std::optional<Found> found = findRecord(frame, "AMEND REFERENCE");
  if (!found) return;
  TextConsole& console = frame.console();
  const std::string caption = " ENTER = NEXT FIELD : ESC = MENU ";
  showStatusWord(console, 19, 12, frameBottom(59), colours::kFrame);
  showStatusWord(console, 19, 41 - static_cast<int>(caption.size()) / 2, caption, kCaption);
  const std::optional<RecordFields> fields = typeRecord(console, CatalogueRecord(found->line));
  if (!fields) return;
  const std::string record = composeRecord(*fields);
  save(frame, [&](Files& files) { replaceRecord(files, found->index, found->line, record); });
}

}  // namespace kiv
