// Passes over a file: the file read from its first line to its end, each line handed to the
// caller in place, as often as the caller needs. The reports and the product help file order
// their lists by reading the same file hundreds or thousands of times and look at every line of
// every pass, so the loop over the lines of a block is compiled into the caller's own loop
// instead of one call per line, and a file stays open from one pass to the next instead of being
// opened again. A pass is a LineReader read from the first line, so the lines are those of
// every other reader (see LineSplitter).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "files.h"

namespace kiv {

class LineScan final {
 public:
  // Opens the file for reading; a failure is a failing step (Files::attempt).
  LineScan(Files& files, std::string_view name);

  // One pass: hands every line of the file, from the first, to visit; the view is valid during
  // the call only. A visit that returns false ends the pass there. Throws Error when reading
  // fails or a line is too long (see LineReader::next).
  template <class Visit>
  void forEachLine(Visit&& visit);
  void close() { reader_.close(); }
  bool isOpen() const { return reader_.isOpen(); }

 private:
  LineReader reader_;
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
  if (read_) reader_.rewind();
  read_ = true;
  std::string_view line;
  // The lines inside each block in one loop; the line across a block border, and the reading of
  // the next block, through next().
  while (reader_.nextInBlock(handOut) && reader_.next(line)) {
    if (!handOut(line)) return;
  }
}

}  // namespace kiv
