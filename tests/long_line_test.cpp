// A line far longer than any record, as every reader of lines meets it in the built programs:
// the program ends with a report naming the file and the line, starts nothing and changes
// nothing, instead of running out of memory.
#include <gtest/gtest.h>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

TEST(LongLine, EveryReaderRefusesItNamingTheFileAndTheLine) {
  const std::string record = catalogueRecord("ACME ENGINEERING LTD", "VALVES");
  // Two mebibytes without a line end, more than the longest line a file may hold.
  const std::string tooLong(2 * 1024 * 1024, 'W');
  const std::string catalogue = record + "\r\n" + record + "\r\n" + tooLong + "\r\n" + record + "\r\n";
  const struct {
    const char* program;
    const char* keys;
    const char* file;
    std::string bytes;
    const char* report;
  } cases[] = {
      {"kiv-e", "k", "catalog.dat", catalogue,
       "kiv-e: catalog.dat: cannot read line 3: longer than 1048576 characters\n"},
      {"kiv-g", "acme\rkkk", "catalog.dat", catalogue,
       "kiv-g: catalog.dat: cannot read line 3: longer than 1048576 characters\n"},
      {"kiv-a", "", "catalog.dat", catalogue,
       "kiv-a: catalog.dat: cannot read line 3: longer than 1048576 characters\n"},
      {"kiv-h", "", "catalog.dat", catalogue,
       "kiv-h: catalog.dat: cannot read line 3: longer than 1048576 characters\n"},
      {"kiv-i", "X", "setup.dat", "LPT1Y\r\n" + tooLong,
       "kiv-i: setup.dat: cannot read line 2: longer than 1048576 characters\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write(c.file, c.bytes);
    for (const char* next : {"catalog", "kiv-b", "kiv-j"}) writeStub(dir, next);
    const RunResult result = runProgram(dir, c.program, {.keys = c.keys});
    EXPECT_EQ(result.exitStatus, 1) << c.program;
    EXPECT_EQ(result.standardError, c.report) << c.program;
    EXPECT_FALSE(dir.exists("started.log")) << c.program;
    EXPECT_EQ(dir.read(c.file), c.bytes) << c.program;
  }
}

}  // namespace
}  // namespace kiv::testing
