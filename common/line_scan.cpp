/*
 * Opens the reader of a LineScan and finds a file's last line or line count in one pass.
 */
#include "line_scan.h"

namespace kiv {

LineScan::LineScan(Files& files, std::string_view name) : reader_(files.openForReading(name)) {}

std::optional<std::string> readLastLine(Files& files, std::string_view name) {
  std::optional<std::string> last;
  readEachLine(files, name, [&](std::string_view line) {
    if (last) {
      // The view ends with the visit, so the line is copied.
      last->assign(line);
    } else {
      last.emplace(line);
    }
  });
  return last;
}

long long countLines(Files& files, std::string_view name) {
  return countLines(files, name, [](long long) {});
}

}  // namespace kiv
