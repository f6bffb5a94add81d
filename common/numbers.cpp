#include "numbers.h"

#include <cmath>
#include <stdexcept>

namespace kiv {

std::string formatNumber(long long value) {
  std::string text = value < 0 ? "-" : " ";
  // Digits of the magnitude, built without overflow for the most negative value.
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) text.push_back(digits[--n]);
  text.push_back(' ');
  return text;
}

RunningCount::Change RunningCount::increment() {
  ++value_;
  const std::size_t last = text_.size() - 2;  // the last digit; the trailing blank stays
  std::size_t i = last;
  while (text_[i] == '9') text_[i--] = '0';
  std::size_t end = last + 1;
  if (text_[i] == ' ') {
    // 9 became 10: one digit more, after the leading blank, and the trailing blank moves.
    text_.insert(1, 1, '1');
    i = 1;
    end = text_.size();
  } else {
    ++text_[i];
  }
  if (!written_) {
    written_ = true;
    return {0, text_};
  }
  return {i, std::string_view(text_).substr(i, end - i)};
}

RunningCount::Changes RunningCount::add(long long count) {
  if (count <= 0) return {text_.size(), {}, text_.size()};
  const bool firstWrite = !written_ && count == 1;
  std::string next = formatNumber(value_ + count);
  // The last increment wrote through the trailing blank when it was the first write or when it
  // gave the figure one digit more; otherwise it stopped after the last digit.
  const bool lastGrew = firstWrite || next.size() > formatNumber(value_ + count - 1).size();
  std::size_t from = 0;
  if (written_) {
    while (from < text_.size() && text_[from] == next[from]) ++from;
  }
  value_ += count;
  written_ = true;
  text_ = std::move(next);
  const std::size_t cursor = lastGrew ? text_.size() : text_.size() - 1;
  return {from, std::string_view(text_).substr(from), cursor};
}

long long roundHalfEven(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return static_cast<long long>(std::nearbyint(value));
}

long long roundedShare(long long part, long long whole, long long scale) {
  if (whole <= 0) throw std::invalid_argument("roundedShare: whole must be positive");
  const long long numerator = part * scale;
  long long quotient = numerator / whole;
  long long remainder = numerator % whole;
  if (remainder < 0) {
    remainder += whole;
    --quotient;
  }
  if (2 * remainder > whole || (2 * remainder == whole && quotient % 2 != 0)) ++quotient;
  return quotient;
}

std::string groupedNumber(long long value) {
  const std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return value < 0 ? "-" + out : out;
}

}  // namespace kiv
