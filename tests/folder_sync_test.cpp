// A save whose folder cannot be written to the disk once the new file has its name (EIO or ENOSPC
// from that last sync, through the test builds' fault hook): the new file stands, and the user is
// told that it might not outlive a power cut, as every other failure of the save is told; a
// module that ends on it ends with a non-zero status.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kCatalogue = catalogueFile({catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS"),
                                              catalogueRecord("ZINC WORKS", "ZINC SHEET", "0113 496 0999",
                                                              "MAY......", "1991")});

struct Save {
  const char* label;
  const char* program;
  std::vector<std::pair<std::string, std::string>> files;
  std::string keys;
  std::vector<const char*> stubs;
  const char* saved;  // the file the save puts in place
};

// Runs the program with its k-th file operation failed (EIO); the operation that failed, as
// "<operation> <path or descriptor>", empty when the run ended before it.
std::string failedOperation(const Save& s, long k, RunResult* result = nullptr, ScratchDirectory* into = nullptr) {
  ScratchDirectory own(false);
  ScratchDirectory& dir = into != nullptr ? *into : own;
  for (const auto& [name, bytes] : s.files) dir.write(name, bytes);
  for (const char* stub : s.stubs) writeStub(dir, stub);
  const RunResult run = runProgram(dir, s.program,
                                   {.keys = s.keys,
                                    .environment = {{"KIV_FAULT_AT", std::to_string(k) + ":5"},
                                                    {"KIV_FAULT_LOG", dir.file("fault.log")},
                                                    {"KIV_YEAR", "1994"}},
                                    .keepHistory = true});
  if (result != nullptr) *result = run;
  const std::string log = dir.exists("fault.log") ? dir.read("fault.log") : "";
  const std::size_t blank = log.find(' ');
  return blank == std::string::npos ? "" : log.substr(blank + 1, log.size() - blank - 2);
}

TEST(FolderSync, AFailedSyncOfTheFolderAfterTheRenameIsSaidAndTheNewFileStays) {
  const Save saves[] = {
      {"the backup", "kiv-f", {{"catalog.dat", kCatalogue}, {"catalog.bak", "AN OLD BACKUP\r\n"}}, "", {}, "catalog.bak"},
      {"the setup", "kiv-i", {{"setup.dat", "LPT1Y\r\n"}}, "ABX", {"catalog"}, "setup.dat"},
      {"the date list", "kiv-d", {{"catalog.dat", kCatalogue}}, "", {"kiv-c", "catalog"}, "output.prn"},
      {"the record editor's add", "catalog", {{"catalog.dat", kCatalogue}}, "ANEW\rT\rP\r1\r2000\r", {"kiv-e"},
       "catalog.dat"},
  };
  for (const Save& s : saves) {
    // The folder's sync after the rename of the saved file's new version: the sync right after the
    // folder is opened then.
    long k = 1;
    bool renamed = false;
    std::string before;
    for (std::string now; !(now = failedOperation(s, k)).empty(); ++k) {
      renamed = renamed || now.starts_with(std::string("rename ") + s.saved + "~kiv-");
      if (renamed && before == "open ." && now.starts_with("sync ")) break;
      before = now;
    }
    ASSERT_EQ(before, "open .") << s.label << ": no sync of the folder found";
    ScratchDirectory dir(false);
    RunResult result;
    failedOperation(s, k, &result, &dir);
    ScratchDirectory clean(false);
    for (const auto& [name, bytes] : s.files) clean.write(name, bytes);
    for (const char* stub : s.stubs) writeStub(clean, stub);
    runProgram(clean, s.program, {.keys = s.keys, .environment = {{"KIV_YEAR", "1994"}}});
    // The new file in place, whole.
    EXPECT_EQ(dir.read(s.saved), clean.read(s.saved)) << s.label;
    EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << s.label;
    if (std::string(s.program) == "catalog") {
      // The editor says so in its pop-up, which awaits a key; the menu goes on.
      EXPECT_EQ(result.standardError, "catalog: no more keys\n") << s.label;
      const ScreenFile popup = loadScreen(dir);
      std::string shown;
      for (int row = 1; row <= 25; ++row) shown += popup.row(row) + "\n";
      EXPECT_NE(shown.find("THE CHANGE IS IN THE CATALOGUE BUT COULD NOT BE MADE DURABLE:"), std::string::npos)
          << shown;
      EXPECT_NE(shown.find("INPUT/OUTPUT ERROR"), std::string::npos) << shown;
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1) << s.label;
    EXPECT_EQ(result.standardError, std::string(s.program) + ": " + s.saved +
                                        ": the new file is in place but could not be made durable: Input/output "
                                        "error\n")
        << s.label;
    EXPECT_FALSE(dir.exists("started.log")) << s.label << ": no program started after the failure";
  }
}

}  // namespace
}  // namespace kiv::testing
