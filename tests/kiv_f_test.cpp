// kiv-f, exit and backup, as its user meets it: the copy in catalog.bak and the screen left.
#include <filesystem>

#include <gtest/gtest.h>

#include "harness.h"

namespace kiv::testing {
namespace {

// Runs kiv-f in a scratch directory and compares catalog.bak, the screen and the list of files
// left behind with what a backup must leave. Catalogue and old backup are made from numbered lines
// with different prefixes, so old and new content cannot be confused. The cases go from copying,
// through the cleared screen, to a write that fails and must leave the old backup in force.
std::string numberedLines(int count, const std::string& prefix) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + std::string(90, '.') + "\r\n";
  return out;
}

TEST(ExitAndBackup, CopiesTheCatalogueLineByLine) {
  const struct {
    const char* label;
    // No value means that the file is not written before the run, as opposed to one that is there
    // but empty.
    std::optional<std::string> catalogue;
    std::optional<std::string> oldBackup;
    std::string backup;
  } cases[] = {
      {"no catalogue", std::nullopt, std::nullopt, ""},
      {"last line without its end", "ONE\r\nTWO\r\nTHREE", std::nullopt, "ONE\r\nTWO\r\nTHREE\r\n"},
      {"a longer backup is replaced", numberedLines(10, "NEW "), numberedLines(100, "OLD "), numberedLines(10, "NEW ")},
      {"empty lines at their places", "\r\nA\r\n\r\n\r\nB\r\n", std::nullopt, "\r\nA\r\n\r\n\r\nB\r\n"},
      {"line feeds alone", "A\nB\n", std::nullopt, "A\r\nB\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.catalogue) dir.write("catalog.dat", *c.catalogue);
    if (c.oldBackup) dir.write("catalog.bak", *c.oldBackup);
    writeStub(dir, "catalog");
    const RunResult result = runProgram(dir, "kiv-f");
    ASSERT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    EXPECT_EQ(dir.read("catalog.bak"), c.backup) << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue.value_or("")) << c.label;
    EXPECT_FALSE(dir.exists("started.log")) << c.label << ": kiv-f starts no program";
    // The full list of names is compared, so a working copy left beside the backup would fail the
    // test as well.
    EXPECT_EQ(namesInFolder(dir.path()),
              (std::vector<std::string>{"catalog", "catalog.bak", "catalog.dat", "catalog.lck", "screen.txt"}))
        << c.label;
  }
}

TEST(ExitAndBackup, LeavesABlankScreenInWhiteOnBlack) {
  ScratchDirectory dir(false);
  ScreenFile before = blankScreen();
  // The text and the colours all differ from the expected blank screen, so a program that left the
  // screen alone could not pass.
  before.put(10, 10, "SOMETHING A MODULE LEFT", 18, 6);
  before.foreground = 14;
  before.background = 2;
  saveScreen(dir, before);
  ASSERT_EQ(runProgram(dir, "kiv-f").exitStatus, 0);
  const ScreenFile after = loadScreen(dir);
  EXPECT_EQ(differences(blankScreen(), after), "");
  EXPECT_EQ(after.foreground, 7);
  EXPECT_EQ(after.background, 8);
  EXPECT_EQ(after.cursorRow, 1);
  EXPECT_EQ(after.cursorColumn, 1);
  EXPECT_EQ(after.waits, 0);
}

TEST(ExitAndBackup, FullDiskKeepsTheOldBackupAndReportsIt) {
  ScratchDirectory dir(false);
  const std::string catalogue = numberedLines(2000, "REC ");  // about 200 KB
  const std::string oldBackup = numberedLines(100, "OLD ");
  dir.write("catalog.dat", catalogue);
  dir.write("catalog.bak", oldBackup);
  // Files may grow to 64 KiB: enough for the screen file, not for the new backup.
  const RunResult result = runProgram(dir, "kiv-f", {.fileSizeLimit = 64 * 1024});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-f: catalog.bak: cannot write: File too large\n");
  // The old backup must survive byte for byte, which rules out writing the new one straight over
  // it. The list of names below shows that no partial copy stays either.
  EXPECT_EQ(dir.read("catalog.bak"), oldBackup);
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"catalog.bak", "catalog.dat", "catalog.lck", "screen.txt"}));
}

}  // namespace
}  // namespace kiv::testing
