// The record box: a record's five fields over dotted masks of their widths, on the rows
// 15 to 18 of a frame at row 14, column 12. The search module shows the records it found in it,
// the menu program's record editor types them there.
#pragma once

#include <cstddef>
#include <string_view>

#include "catalogue.h"
#include "text_console.h"

namespace kiv {

// Where a field's value stands: over a mask of its width from that row and column.
struct FieldPlace {
  int row;
  int column;
  std::size_t width;
};

namespace recordBox {
inline constexpr FieldPlace kName{15, 34, CatalogueRecord::kManufacturer.width};
inline constexpr FieldPlace kProductTypes{16, 34, CatalogueRecord::kProductTypes.width};
inline constexpr FieldPlace kTelephone{17, 34, CatalogueRecord::kTelephone.width};
inline constexpr FieldPlace kMonth{18, 40, CatalogueRecord::kCatalogueMonth.width};
inline constexpr FieldPlace kYear{18, 61, CatalogueRecord::kCatalogueYear.width};
}  // namespace recordBox

// The frame in 0/6 with the field names and the masks, without its shadow; at row 14, or a frame
// of the same form at another top row (its fields as many rows higher or lower).
void drawRecordBox(TextConsole& console, int top = 14);

// The value (cut to the field's width) in 1/6 over its mask; the rest of the mask is dotted
// again in 0/6, so that a short value never shows what a longer one left there.
void showRecordField(TextConsole& console, const FieldPlace& place, std::string_view value);

// The line between the record box and the hint line (row 21): the panel there anew, the words
// in 0/4 in its middle. The record editor says there what it waits for, and what a typed letter
// is stored as.
void showFormLine(TextConsole& console, std::string_view words);

}  // namespace kiv
