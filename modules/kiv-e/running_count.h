// kiv-e's figure of the records counted, brought up as the lines are read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv {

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

}  // namespace kiv
