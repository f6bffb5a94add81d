/*
 * Opens the file for a scan, and counts lines without reporting progress.
 */
#include "line_scan.h"

namespace kiv {

LineScan::LineScan(Files& files, std::string_view name) : reader_(files.openForReading(name)) {}

long long countLines(Files& files, std::string_view name) {
  return countLines(files, name, [](long long) {});
}

}  // namespace kiv
