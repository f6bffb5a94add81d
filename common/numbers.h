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

// A count from 0 up in formatNumber's form, brought up by one without formatting it afresh, for
// a figure that runs on every line of a file. Mostly only its last digit changes, so the figure
// on the screen is brought up to date by writing just the part that changed.
class RunningCount {
 public:
  // The part of text() that differs from the figure before, and where in text() it starts; the
  // whole text the first time, when none of it has been written.
  struct Change {
    std::size_t from;
    std::string_view text;
  };
  // Adds one.
  Change increment();
  // Adds count (1 or more) at once, for a figure drawn once a block of lines instead of once a
  // line. The change is every cell that count increments would have written, as the last of them
  // left it, so the screen ends the same; cursor is the place in text() where the cursor stood
  // after the last of those writes.
  struct Changes {
    std::size_t from;
    std::string_view text;
    std::size_t cursor;
  };
  Changes add(long long count);
  const std::string& text() const { return text_; }

 private:
  std::string text_ = " 0 ";
  long long value_ = 0;
  bool written_ = false;
};

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(double value);

// part * scale / whole, rounded as roundHalfEven but in exact integer arithmetic, so that 1 of 8
// lines gives 12 and 3 of 8 gives 38 for a scale of 100. whole must be greater than 0.
long long roundedShare(long long part, long long whole, long long scale);

}  // namespace kiv
