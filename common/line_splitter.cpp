#include "line_splitter.h"

#include "error.h"

namespace kiv {
namespace {

constexpr char kEndMark = 26;

}  // namespace

void LineSplitter::take(const char* data, std::size_t size) {
  next_ = data;
  end_ = data + size;
  if (size == 0) endTaken_ = true;
}

void LineSplitter::restart() {
  next_ = end_ = nullptr;
  carrying_ = false;
  endTaken_ = false;
  atEnd_ = false;
  carry_.clear();
  lineEnd_ = {};
  lines_ = 0;
}

bool LineSplitter::nextSlowly(std::string_view& line) {
  if (atEnd_) return false;
  if (endTaken_) {
    // The end of the file: what is carried is a last line without its line end.
    atEnd_ = true;
    if (!carrying_) return false;
    carrying_ = false;
    if (!carry_.empty() && carry_.back() == kEndMark) carry_.pop_back();
    if (carry_.empty()) return false;
    if (carry_.size() > longest_) throwTooLong();
    lineEnd_ = "";
    ++lines_;
    line = carry_;
    return true;
  }
  if (next_ == end_) return false;
  if (!carrying_) {
    // The block holds no further line end: the rest begins a line that the next block goes on.
    carry_.clear();
    carry(next_, end_);
    carrying_ = true;
    next_ = end_;
    return false;
  }
  const void* found = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_));
  if (found == nullptr) {
    carry(next_, end_);
    next_ = end_;
    return false;
  }
  const char* const newline = static_cast<const char*>(found);
  carry(next_, newline);
  next_ = newline + 1;
  carrying_ = false;
  return handOut(carry_, line);
}

void LineSplitter::carry(const char* from, const char* to) {
  const auto size = static_cast<std::size_t>(to - from);
  if (carry_.size() + size > longest_ + 1) throwTooLong();
  carry_.append(from, size);
}

void LineSplitter::throwTooLong() const {
  throw Error(ErrorKind::kFile, fileName_, "read line " + std::to_string(lines_ + 1),
              "longer than " + std::to_string(longest_) + " characters");
}

}  // namespace kiv
