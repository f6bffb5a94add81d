// Passes over a file: the file read from its first line to its end, each line handed to the
// caller in place, as often as the caller needs. The reports and the product help file order
// their lists by reading the same file hundreds or thousands of times and look at every line of
// every pass, so the loop over the lines of a block is compiled into the caller's own loop
// instead of one call per line, and a file stays open from one pass to the next instead of being
// opened again. The
// lines are those of LineReader: a line ends at a line feed, a carriage return before it is not
// part of it, a last line without its end counts all the same, and a character 26 as the very
// last byte of the file is an old editor's end mark, not text.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "files.h"

namespace kiv {

class LineScan final : public OpenFile {
 public:
  // Opens the file for reading; a failure is a failing step (Files::attempt).
  LineScan(Files& files, std::string_view name);
  ~LineScan() override;

  // One pass: hands every line of the file, from the first, to visit; the view is valid during
  // the call only. A visit that returns false ends the pass there. Throws Error when reading
  // fails.
  template <class Visit>
  void forEachLine(Visit&& visit);
  void close() override;

 private:
  struct Opened {
    std::string path;
    int fd;
  };
  static Opened open(Files& files, std::string_view name);
  LineScan(Files& files, Opened opened);
  // Goes back to the first line for a pass after the first. A failure is a failing step.
  void rewind();
  // Reads the next block; 0 at the end of the file. A failure is a failing step.
  std::size_t fill();

  std::unique_ptr<char[]> block_;
  std::string carry_;  // a line that crosses the border of two blocks
  bool read_ = false;  // a pass has begun
};

// One pass on its own: opens the file, hands each of its lines to visit (see
// LineScan::forEachLine) and closes it.
template <class Visit>
void readEachLine(Files& files, std::string_view name, Visit&& visit) {
  LineScan scan(files, name);
  scan.forEachLine(visit);
  scan.close();
}

// The number of lines of the file, an empty one included (one pass).
long long countLines(Files& files, std::string_view name);

template <class Visit>
void LineScan::forEachLine(Visit&& visit) {
  const auto handOut = [&visit](std::string_view line) -> bool {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, std::string_view>, bool>) {
      return visit(line);
    } else {
      visit(line);
      return true;
    }
  };
  const auto withoutReturn = [](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  if (read_) rewind();
  read_ = true;
  carry_.clear();
  for (std::size_t size; (size = fill()) != 0;) {
    const char* next = block_.get();
    const char* const end = next + size;
    if (!carry_.empty()) {
      const void* found = std::memchr(next, '\n', size);
      if (found == nullptr) {
        carry_.append(next, size);
        continue;
      }
      const char* newline = static_cast<const char*>(found);
      carry_.append(next, static_cast<std::size_t>(newline - next));
      if (!handOut(withoutReturn(carry_))) return;
      carry_.clear();
      next = newline + 1;
    }
    while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
      const char* newline = static_cast<const char*>(found);
      if (!handOut(withoutReturn(std::string_view(next, static_cast<std::size_t>(newline - next))))) return;
      next = newline + 1;
    }
    carry_.assign(next, end);
  }
  // The end of the file: what is left is a last line without its line end.
  if (!carry_.empty() && carry_.back() == '\x1A') carry_.pop_back();
  if (!carry_.empty()) handOut(carry_);
}

}  // namespace kiv
