// A file-size limit (ulimit -f) in a real terminal: writing past it is an error the program shows
// like a full disk, the old files stay as they were, and the terminal is given back as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

// The program under a limit of 64 KiB; the shell notes the terminal before and after, and how
// the program ended.
std::string limitedShell(const ScratchDirectory& dir, const std::string& program) {
  return "trap : INT; cd '" + dir.path() + "' && stty -g > stty-before.txt && (ulimit -f 64; exec '" +
         binDirectory() + "/" + program + "'); status=$?; stty -g > stty-after.txt; echo $status > status.txt; sleep 600";
}

bool leftTemporaryFiles(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().find("~kiv-") != std::string::npos) return true;
  }
  return false;
}

std::string largeCatalogue() {
  std::string catalogue;
  const std::string record = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
  for (int i = 0; i < 1000; ++i) catalogue += record + "\r\n";  // about 100 KB
  return catalogue;
}

TEST(FileSizeLimit, TheBackupSaysTheFileIsTooLargeAndKeepsTheOldOne) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  dir.write("catalog.bak", "AN OLD BACKUP\r\n");
  TmuxSession tmux(limitedShell(dir, "kiv-f"));
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_TRUE(tmux.waitForText("kiv-f: catalog.bak: cannot write: File too large")) << tmux.text();
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
  EXPECT_EQ(dir.read("catalog.bak"), "AN OLD BACKUP\r\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

TEST(FileSizeLimit, TheEditorShowsTheFailedSaveAndTheMenuGoesOn) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  TmuxSession tmux(limitedShell(dir, "catalog"));
  ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  tmux.type("ANEW\rT\rP\r1\r2000\r");
  ASSERT_TRUE(tmux.waitForText("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED")) << tmux.text();
  EXPECT_TRUE(tmux.waitForText("catalog.dat: cannot write: File too large")) << tmux.text();
  tmux.type("k");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  EXPECT_EQ(tmux.text().find("COULD NOT BE SAVED"), std::string::npos) << tmux.text();
  tmux.sendKeys("C-c");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "130\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

}  // namespace
}  // namespace kiv::testing
