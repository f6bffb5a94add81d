/*
 * Checks LineScan against LineReader on real files in a scratch directory. byLineReader pulls the
 * lines one by one and gives the expected list; onePass collects what one pass of an open scan
 * hands out, and may be called again on the same scan. The cases put line ends, end marks and
 * over-long lines where the loop inside a block and the step across its border could differ. The
 * last tests stop a pass early and close files under an open scan.
 */
#include "line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "scratch_directory.h"
#include "system_file_system.h"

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
  // This visit returns nothing, so the pass goes on to the end of the file.
  scan.forEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// The reports and every other module must see the same lines in a file.
TEST(LineScan, SeesTheLinesThatLineReaderSees) {
  // Longer than a block of 65536 bytes, so the line crosses at least one border. The cases with
  // 'y' place the line end exactly: 65535 characters and a carriage return fill the block, and the
  // line feed opens the next.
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
    Files files(systemFileSystem());
    const Lines expected = byLineReader(files, "file.txt");
    // The capitals are intended: the name must find file.txt whatever its case.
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

// A line may hold kLongestLine characters, its line end (or end mark) not counted; one more is an
// error naming the file and the line, for the pull reader and the passes alike.
TEST(LineScan, ALineLongerThanTheLimitIsAnErrorNamingTheFileAndTheLine) {
  const std::string longest(kLongestLine, 'x');
  const std::string tooLong = longest + "x";
  const std::string refused = "file.txt: cannot read line 2: longer than 1048576 characters";
  const struct {
    const char* label;
    std::string bytes;
    std::string error;  // empty: read whole
  } cases[] = {
      {"the longest line, CR LF", "A\r\n" + longest + "\r\nB\r\n", ""},
      {"the longest line, line feed alone", "A\n" + longest + "\n", ""},
      {"the longest line last, its end mark after it", "A\r\n" + longest + "\x1A", ""},
      {"one more, CR LF", "A\r\n" + tooLong + "\r\nB\r\n", refused},
      {"one more, the last line", "A\r\n" + tooLong, refused},
      {"the longest line and a carriage return that is text", "A\r\n" + longest + "\r", refused},
      {"the longest line and an end mark that is not the last byte", "A\r\n" + longest + "\x1A\r\n", refused},
      {"many times the limit without a line end", "A\r\n" + std::string(5 * kLongestLine, 'y'), refused},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("file.txt", c.bytes);
    Files files(systemFileSystem());
    // Takes either outcome: a read that returns must belong to a case without an error and give
    // the second line whole, and one that throws must carry exactly the case's message.
    const auto expectRefused = [&](const auto& read) {
      try {
        const Lines lines = read();
        EXPECT_EQ(c.error, "") << c.label << ": read whole";
        // The size is checked first, so that a file read as fewer than two lines fails the test
        // instead of being indexed past its end.
        EXPECT_EQ(lines.size() >= 2 ? lines[1].size() : 0, kLongestLine) << c.label;
      } catch (const Error& error) {
        EXPECT_EQ(error.what(), c.error) << c.label;
      }
    };
    expectRefused([&] { return byLineReader(files, "file.txt"); });
    LineScan scan(files, "file.txt");
    expectRefused([&] { return onePass(scan); });
    // The next pass starts again at line 1 and finds the same.
    expectRefused([&] { return onePass(scan); });
    // The scan is still open here, and byLineReader does not reach its close() when a line is
    // refused.
    files.closeAll();
  }
}

TEST(LineScan, AVisitThatSaysStopEndsThePassAndTheNextStartsAtTheTop) {
  ScratchDirectory dir;
  dir.write("file.txt", "A\r\nB\r\nC\r\n");
  Files files(systemFileSystem());
  LineScan scan(files, "file.txt");
  Lines seen;
  scan.forEachLine([&](std::string_view line) {
    seen.emplace_back(line);
    // "B" is recorded before the visit says stop, so it is the last line seen and "C" is not
    // handed out.
    return line != "B";
  });
  // The extra parentheses keep the macro from taking the commas in the braces as separators of its
  // arguments.
  EXPECT_EQ(seen, (Lines{"A", "B"}));
  EXPECT_EQ(onePass(scan), (Lines{"A", "B", "C"}));
}

TEST(LineScan, IsClosedWithTheOtherFilesAndAMissingFileIsAnError) {
  ScratchDirectory dir;
  dir.write("file.txt", "A\r\n");
  // Stored in capitals and opened below in small letters, the reverse of the first test.
  dir.write("CATALOG.DAT", "ONE\r\n");
  Files files(systemFileSystem());
  LineScan upper(files, "catalog.dat");
  EXPECT_EQ(onePass(upper), (Lines{"ONE"}));
  LineScan scan(files, "file.txt");
  EXPECT_TRUE(scan.isOpen());
  // Closes the reader inside the scan, which isOpen() must then report although scan.close() was
  // not called.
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
