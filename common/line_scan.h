// Passes over a file: the file read from its first line to its end, each line handed to the
// caller in place, as often as the caller needs. The reports and the product help file order
// their lists by reading the same file hundreds or thousands of times and look at every line of
// every pass, so the loop over the lines of a block is compiled into the caller's own loop
// instead of one call per line, and a file stays open from one pass to the next instead of being
// opened again. A pass is a LineReader read from the first line, so the lines are those of
// every other reader (see LineSplitter).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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
  void forEachLine(Visit&& visit) {
    forEachLine(visit, [] {});
  }
  // As forEachLine, and blockDone() after the lines of each block of the file have been visited,
  // for work that need not be done on every line (a figure on the screen).
  template <class Visit, class BlockDone>
  void forEachLine(Visit&& visit, BlockDone&& blockDone);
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

// The last line of the file, the way the readers of the settings and of a count handed on take a
// file: read to its end, the line last read counts. std::nullopt when the file has no line (it is
// empty); an empty last line is an empty text. Throws as LineScan.
std::optional<std::string> readLastLine(Files& files, std::string_view name);

// The number of lines of the file, an empty one included (one pass).
long long countLines(Files& files, std::string_view name);
// As countLines, telling counted(n) of the n lines counted since it was last told, once a block
// of the file and once more at the end, also when reading fails part way (then before the error
// goes on), so that a running figure is drawn once a block instead of once a line and still
// shows every line read.
template <class Counted>
long long countLines(Files& files, std::string_view name, Counted&& counted);

template <class Visit, class BlockDone>
void LineScan::forEachLine(Visit&& visit, BlockDone&& blockDone) {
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
  while (reader_.nextInBlock(handOut)) {
    blockDone();
    if (!reader_.next(line) || !handOut(line)) return;
  }
}

template <class Counted>
long long countLines(Files& files, std::string_view name, Counted&& counted) {
  long long lines = 0;
  long long untold = 0;
  const auto tell = [&] {
    if (untold == 0) return;
    lines += untold;
    counted(std::exchange(untold, 0));
  };
  LineScan scan(files, name);
  try {
    scan.forEachLine([&](std::string_view) { ++untold; }, tell);
  } catch (...) {
    tell();
    throw;
  }
  tell();
  scan.close();
  return lines;
}

}  // namespace kiv
