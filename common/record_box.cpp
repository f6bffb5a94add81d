/*
 * Draws the record box as an empty form whose dotted masks are then overwritten field by field,
 * and keeps a separate message line on the panel below it.
 */
#include "record_box.h"

#include <algorithm>
#include <string>

#include "screen_kit.h"

namespace kiv {

void drawRecordBox(TextConsole& console, int top) {
  // The dots must begin where the FieldPlace constants point: inner character 21 lands on column
  // 12 + 1 + 21 = 34.
  drawBox(console, top, 12, 59,
          {" MANUFACTURER'S NAME ................................... ",
           " PRODUCT TYPES MADE  ................................... ",
           " TELEPHONE NUMBER    ...............                     ",
           " CATALOGUE DATE      Month .........       Year ....     "},
          colours::kFrame);
}

void showRecordField(TextConsole& console, const FieldPlace& place, std::string_view value) {
  value = value.substr(0, std::min(value.size(), place.width));
  if (!value.empty()) writeAt(console, place.row, place.column, value, colours::kValue);
  if (value.size() < place.width) {
    writeAt(console, place.row, place.column + static_cast<int>(value.size()),
            std::string(place.width - value.size(), '.'), colours::kFrame);
  }
}

void showFormLine(TextConsole& console, std::string_view words) {
  fillPanel(console, 21, 4, 1, 74, colours::kPanel);
  // Ten characters start at column 36; 74 fill the panel exactly, columns 4 to 77.
  writeAt(console, 21, 41 - static_cast<int>(words.size()) / 2, words, Colours{0, 4});
}

}  // namespace kiv
