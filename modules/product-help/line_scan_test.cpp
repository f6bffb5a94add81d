// The scan must give exactly the lines LineReader gives, block borders and odd endings included.
#include "line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::ScratchDirectory;

// Each line is copied, since the view ends with the visitor's call.
std::vector<std::string> scanned(Files& files, const char* name) {
  std::vector<std::string> lines;
  LineScan scan(files, name);
  scan.forEachLine([&](std::string_view line) { lines.emplace_back(line); });
  scan.close();
  return lines;
}

std::vector<std::string> read(Files& files, const char* name) {
  std::vector<std::string> lines;
  LineReader reader = files.openForReading(name);
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  reader.close();
  return lines;
}

// Each case is checked twice: LineReader's count against the table, then the scan against
// LineReader line by line. The count keeps the two from agreeing on the same wrong split.
TEST(LineScanTest, GivesTheLinesLineReaderGives) {
  // Must equal kBlockSize in line_scan.cpp, or the border cases pass without meeting a border.
  // With 65536, block - 1 letters and the carriage return fill the first read; the line feed opens
  // the second, and the return waits in carry_ until it is stripped.
  const std::size_t block = 64 * 1024;
  const struct {
    const char* label;
    std::string bytes;
    std::size_t lines;
  } cases[] = {
      {"empty", "", 0},
      {"lines ended by CR LF", "ONE\r\nTWO\r\n", 2},
      {"line feeds alone", "ONE\nTWO\n", 2},
      {"empty lines", "\r\n\r\n\n", 3},
      {"a last line without its end", "ONE\r\nTWO", 2},
      {"a last line ending in a carriage return alone", "ONE\r\nTWO\r", 2},
      {"the end mark after the last line", "ONE\r\n\x1A", 1},
      {"the end mark ending the last line", "ONE\r\nTWO\x1A", 2},
      {"an end mark that is not the last byte", "ONE\x1A\r\nTWO\r\n", 2},
      {"CR and LF on two sides of a block border", std::string(block - 1, 'A') + "\r\nB\r\n", 2},
      {"a line feed first in the second block", std::string(block, 'A') + "\nB\n", 2},
      {"a block ending with a whole line", std::string(block - 2, 'A') + "\r\nB\r\n", 2},
      {"a line of three blocks", "X\r\n" + std::string(3 * block + 5, 'L') + "\r\nZ", 3},
      {"a last line of two blocks without its end", std::string(2 * block + 1, 'L'), 1},
      {"a carriage return inside a line", "A\rB\r\n", 1},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files;
    dir.write("file.txt", c.bytes);
    const std::vector<std::string> expected = read(files, "file.txt");
    EXPECT_EQ(expected.size(), c.lines) << c.label;
    // Contents count as well as numbers: in "ONE\r\nTWO\r" the last line keeps its carriage
    // return, as no line feed follows it.
    EXPECT_EQ(scanned(files, "file.txt"), expected) << c.label;
  }
}

TEST(LineScanTest, FindsTheNameWithoutRegardToCaseAndReportsAMissingFile) {
  ScratchDirectory dir;
  Files files;
  dir.write("CATALOG.DAT", "ONE\r\n");
  EXPECT_EQ(scanned(files, "catalog.dat"), std::vector<std::string>{"ONE"});
  try {
    LineScan scan(files, "missing.dat");
    // Reached only when the constructor did not throw.
    FAIL() << "a missing file opened";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "missing.dat: cannot open for reading: No such file or directory");
  }
}

// The scan is left open here, so that closeAll alone has to close it through the OpenFile base.
TEST(LineScanTest, AnOpenScanIsClosedWithEveryOtherFile) {
  ScratchDirectory dir;
  Files files;
  dir.write("file.txt", "ONE\r\n");
  LineScan scan(files, "file.txt");
  EXPECT_TRUE(scan.isOpen());
  files.closeAll();
  EXPECT_FALSE(scan.isOpen());
}

}  // namespace
}  // namespace kiv
