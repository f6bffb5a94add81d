#include "running_count.h"

#include "numbers.h"

namespace kiv {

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

}  // namespace kiv
