// One pass over a text file that hands each line to a visitor. The lines are those LineReader
// gives (a line feed ends a line and a carriage return right before it is not part of it; a last
// line without its end counts; a character 26 as the very last byte is an old editor's end mark),
// but the lines of a block are found in one tight loop, with no call per line: the product help
// file is built by some 700 passes over the catalogue, so a pass must cost little more than
// reading the file.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace kiv {

class LineScan final : public OpenFile {
 public:
  // Opens the file for reading (the name matched without regard to case); a failure goes to the
  // failure policy, and unarmed it is an Error naming the file.
  LineScan(Files& files, std::string_view name);
  ~LineScan() override;

  // Reads the file from its first line to its last, calling visit(std::string_view line) for each;
  // the view is valid during the call only. A failed read goes to the failure policy.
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
  // The next block; 0 at the end of the file.
  std::size_t readBlock();

  static std::string_view withoutReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::vector<char> buffer_;
  std::string carry_;  // a line that crosses the border of two blocks
};

template <class Visit>
void LineScan::forEachLine(Visit&& visit) {
  carry_.clear();
  for (std::size_t size = readBlock(); size > 0; size = readBlock()) {
    const char* next = buffer_.data();
    const char* const end = next + size;
    if (!carry_.empty()) {
      const void* found = std::memchr(next, '\n', size);
      if (found == nullptr) {
        carry_.append(next, size);
        continue;
      }
      const char* newline = static_cast<const char*>(found);
      carry_.append(next, static_cast<std::size_t>(newline - next));
      visit(withoutReturn(carry_));
      carry_.clear();
      next = newline + 1;
    }
    while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
      const char* newline = static_cast<const char*>(found);
      visit(withoutReturn(std::string_view(next, static_cast<std::size_t>(newline - next))));
      next = newline + 1;
    }
    carry_.assign(next, static_cast<std::size_t>(end - next));
  }
  // What is left is a last line without its end.
  if (!carry_.empty() && carry_.back() == '\x1A') carry_.pop_back();
  if (!carry_.empty()) visit(std::string_view(carry_));
}

}  // namespace kiv
