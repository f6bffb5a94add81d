#include "line_scan.h"

namespace kiv {

LineScan::LineScan(Files& files, std::string_view name) : reader_(files.openForReading(name)) {}

long long countLines(Files& files, std::string_view name) {
  long long lines = 0;
  readEachLine(files, name, [&](std::string_view) { ++lines; });
  return lines;
}

}  // namespace kiv
