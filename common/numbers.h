// The text form of numbers and the one rounding rule of the suite.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// A blank (or a minus sign), the decimal digits and one trailing blank: 5 -> " 5 ", -5 -> "-5 ".
// The same form on the screen and in files. Counts are kept wider than 16 bits, so a catalogue
// past 32,767 lines shows its true figure in this form.
std::string formatNumber(long long value);
// The number with its thousands set off by commas, as the suite's notices give amounts: "4,120".
std::string groupedNumber(long long value);

// part * scale / whole, rounded to the nearest whole number, a half to the even neighbour, in
// exact integer arithmetic, so that 1 of 8 lines gives 12 and 3 of 8 gives 38 for a scale of 100.
// whole must be greater than 0.
long long roundedShare(long long part, long long whole, long long scale);

}  // namespace kiv
