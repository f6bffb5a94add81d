// The text form of numbers and the one rounding rule of the suite.
#pragma once

#include <string>

namespace kiv {

// A blank (or a minus sign), the decimal digits and one trailing blank: 5 -> " 5 ", -5 -> "-5 ".
// The same form on the screen and in files. Counts are kept wider than 16 bits, so a catalogue
// past 32,767 lines shows its true figure in this form.
std::string formatNumber(long long value);

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(double value);

// part * scale / whole, rounded as roundHalfEven but in exact integer arithmetic, so that 1 of 8
// lines gives 12 and 3 of 8 gives 38 for a scale of 100. whole must be greater than 0.
long long roundedShare(long long part, long long whole, long long scale);

}  // namespace kiv
