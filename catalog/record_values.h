// What a month or a year typed in the record editor, or read from a CSV file, stands for: the
// field's stored value, or why it is none, in the words the hint line and an import's report
// share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct FieldReading {
  std::optional<std::string> value;  // the field as stored, at its width
  std::string refusal;               // why the text is none ("NO MONTH IS CALLED SMARCH")
  bool ambiguous = false;            // the beginning of more than one month's name
};

// The month word for a month's number (1 to 12), the beginning of its name in either case that
// only one month has (an old record's word with its dots too), or "?????????" for nothing or
// question marks alone.
FieldReading readMonth(std::string_view text);
// Four digits as they stand, or "????" for nothing, "?" or "????".
FieldReading readYear(std::string_view text);

}  // namespace kiv
