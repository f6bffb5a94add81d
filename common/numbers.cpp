/*
 * Turns whole numbers into text and rounds scaled ratios, all in integer arithmetic; the functions
 * keep no state between calls.
 */
#include "numbers.h"

#include <stdexcept>

namespace kiv {

std::string formatNumber(long long value) {
  std::string text = value < 0 ? "-" : " ";
  // Digits of the magnitude, built without overflow for the most negative value.
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char digits[24];
  int n = 0;
  // Runs at least once, so 0 still gives a digit.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) text.push_back(digits[--n]);
  text.push_back(' ');
  return text;
}

long long roundedShare(long long part, long long whole, long long scale) {
  if (whole <= 0) throw std::invalid_argument("roundedShare: whole must be positive");
  const long long numerator = part * scale;
  long long quotient = numerator / whole;
  long long remainder = numerator % whole;
  // Division truncates toward zero; this makes it a floor: -7 / 2 goes from -3 rest -1 to -4 rest
  // 1.
  if (remainder < 0) {
    remainder += whole;
    --quotient;
  }
  // Exact halves go to the even neighbour: 5 / 2 gives 2, 7 / 2 gives 4.
  if (2 * remainder > whole || (2 * remainder == whole && quotient % 2 != 0)) ++quotient;
  return quotient;
}

std::string groupedNumber(long long value) {
  // Adding 1 before negating keeps the most negative value from overflowing.
  const std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return value < 0 ? "-" + out : out;
}

}  // namespace kiv
