#include "line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::ScratchDirectory;
using Lines = std::vector<std::string>;

Lines byLineReader(Files& files, const std::string& name) {
  LineReader reader = files.openForReading(name);
  Lines lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  reader.close();
  return lines;
}

Lines onePass(LineScan& scan) {
  Lines lines;
  scan.forEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// The reports and every other module must see the same lines in a file.
TEST(LineScan, SeesTheLinesThatLineReaderSees) {
  const std::string wide(70000, 'x');
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"CR LF", "ACME\r\nBOLT\r\n"},
      {"last line without its end", "ACME\r\nBOLT"},
      {"line feed alone", "ACME\nBOLT\n"},
      {"empty lines", "\r\n\r\nA\r\n\r\n"},
      {"carriage return inside and at the very end", "A\rB\r\nC\r"},
      {"end mark after the last line", "A\r\n\x1A"},
      {"end mark on a last line without its end", "A\r\nB\x1A"},
      {"end mark alone", "\x1A"},
      {"character 26 inside a line",
       "A\x1A"
       "B\r\n"},
      {"a line longer than a block", "A\r\n" + wide + "\r\nB\r\n" + wide},
      {"carriage return at the end of a block, line feed after it", std::string(65535, 'y') + "\r\nZ\r\n"},
      {"line feed first in a block", std::string(65536, 'y') + "\nZ"},
      {"line ends on the border", std::string(65534, 'y') + "\r\n" + "Z\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("file.txt", c.bytes);
    Files files;
    const Lines expected = byLineReader(files, "file.txt");
    LineScan scan(files, "FILE.TXT");
    EXPECT_EQ(onePass(scan), expected) << c.label;
    // Every pass reads the file again from its first line.
    EXPECT_EQ(onePass(scan), expected) << c.label;
    scan.close();
    Lines once;
    readEachLine(files, "file.txt", [&](std::string_view line) { once.emplace_back(line); });
    EXPECT_EQ(once, expected) << c.label;
  }
}

TEST(LineScan, AVisitThatSaysStopEndsThePassAndTheNextStartsAtTheTop) {
  ScratchDirectory dir;
  dir.write("file.txt", "A\r\nB\r\nC\r\n");
  Files files;
  LineScan scan(files, "file.txt");
  Lines seen;
  scan.forEachLine([&](std::string_view line) {
    seen.emplace_back(line);
    return line != "B";
  });
  EXPECT_EQ(seen, (Lines{"A", "B"}));
  EXPECT_EQ(onePass(scan), (Lines{"A", "B", "C"}));
}

TEST(LineScan, IsClosedWithTheOtherFilesAndAMissingFileIsAnError) {
  ScratchDirectory dir;
  dir.write("file.txt", "A\r\n");
  dir.write("CATALOG.DAT", "ONE\r\n");
  Files files;
  LineScan upper(files, "catalog.dat");
  EXPECT_EQ(onePass(upper), (Lines{"ONE"}));
  LineScan scan(files, "file.txt");
  EXPECT_TRUE(scan.isOpen());
  files.closeAll();
  EXPECT_FALSE(scan.isOpen());
  try {
    LineScan missing(files, "missing.txt");
    FAIL() << "a missing file was opened";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "missing.txt: cannot open for reading: No such file or directory");
  }
}

}  // namespace
}  // namespace kiv
