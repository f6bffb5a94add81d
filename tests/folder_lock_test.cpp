// One chain of programs per data folder: while one chain works in a folder, a second suite
// started there is refused with a message before it touches the screen file or any other file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kCatalogue =
    catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS", "0121 496 0000", "MARCH....", "1994") + "\r\n" +
    catalogueRecord("BOLT & NUT CO", "FASTENERS", "01632 960 111", "?????????", "????") + "\r\n";

// Every file of the folder with its bytes.
std::map<std::string, std::string> folderContents(const ScratchDirectory& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    contents[name] = entry.is_regular_file() ? dir.read(name) : std::string("<not a file>");
  }
  return contents;
}

std::string inUseBy(const std::string& program, pid_t holder, const std::string& holderName) {
  return program + ": the catalogue in this folder is in use by process " + std::to_string(holder) + " (" + holderName +
         ")\n";
}

TEST(OneChainPerFolder, EveryProgramIsRefusedWhileAChainWorksThereAndChangesNothing) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  dir.write("setup.dat", "LPT1N\r\n");
  writeStub(dir, "catalog");
  RunningProgram holder(dir, "kiv-e");
  ASSERT_TRUE(holder.waitForWait(1));
  const auto before = folderContents(dir);
  for (const char* program : kSuitePrograms) {
    const RunResult second = runProgram(dir, program, {.keys = "GkXY\r"});
    EXPECT_EQ(second.exitStatus, 1) << program;
    EXPECT_EQ(second.standardError, inUseBy(program, holder.pid(), "kiv-e")) << program;
  }
  EXPECT_EQ(folderContents(dir), before) << "a refused program changed the folder";

  // The first goes on to its end; then the folder is free.
  holder.type("k");
  const RunResult first = holder.finish();
  EXPECT_EQ(first.exitStatus, 0) << first.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  const RunResult later = runProgram(dir, "kiv-e", {.keys = "k"});
  EXPECT_EQ(later.exitStatus, 0) << later.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\ncatalog\n");
}

TEST(OneChainPerFolder, TheLockGoesDownTheChainAndEndsWithItHoweverItEnds) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  // The real menu and counter, so that the chain is catalog -> kiv-e -> catalog.
  RunningProgram chain(dir, "catalog", {.stubsFound = false});
  ASSERT_TRUE(chain.waitForWait(1));
  chain.type("G");
  ASSERT_TRUE(chain.waitForWait(2));
  ASSERT_EQ(loadScreen(dir).textAt(11, 28, 23), "║  NUMBER OF RECORDS  ║");
  EXPECT_EQ(runProgram(dir, "catalog").standardError, inUseBy("catalog", chain.pid(), "kiv-e"));
  chain.type("k");
  ASSERT_TRUE(chain.waitForWait(3));
  EXPECT_EQ(runProgram(dir, "kiv-e").standardError, inUseBy("kiv-e", chain.pid(), "catalog"));
  // A chain that is killed leaves no lock behind.
  ::kill(chain.pid(), SIGKILL);
  EXPECT_EQ(chain.finish().exitStatus, 128 + SIGKILL);
  writeStub(dir, "catalog");
  const RunResult next = runProgram(dir, "kiv-e", {.keys = "k"});
  EXPECT_EQ(next.exitStatus, 0) << next.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(OneChainPerFolder, ALockFileThatIsNoFileIsReportedAndNothingIsWrittenThrough) {
  const struct {
    const char* label;
    void (*make)(const ScratchDirectory& dir);
    const char* report;
  } cases[] = {
      {"a link to a file outside the folder",
       [](const ScratchDirectory& dir) {
         ::mkdir(dir.file("elsewhere").c_str(), 0777);
         ::symlink(dir.file("elsewhere/target").c_str(), dir.file("catalog.lck").c_str());
       },
       "kiv-e: catalog.lck: cannot open for locking: Too many levels of symbolic links\n"},
      {"a folder", [](const ScratchDirectory& dir) { ::mkdir(dir.file("catalog.lck").c_str(), 0777); },
       "kiv-e: catalog.lck: cannot open for locking: Is a directory\n"},
      {"a named pipe", [](const ScratchDirectory& dir) { ::mkfifo(dir.file("catalog.lck").c_str(), 0666); },
       "kiv-e: catalog.lck: cannot lock: not a regular file\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    writeStub(dir, "catalog");
    c.make(dir);
    const RunResult result = runProgram(dir, "kiv-e", {.keys = "k"});
    EXPECT_EQ(result.exitStatus, 1) << c.label;
    EXPECT_EQ(result.standardError, c.report) << c.label;
    EXPECT_FALSE(dir.exists("elsewhere/target")) << c.label;
    EXPECT_FALSE(dir.exists("screen.txt")) << c.label;
  }
}

TEST(OneChainPerFolder, TwoUsersWhoMayOnlyReadTheLockFileStillExcludeEachOther) {
  // A shared folder whose lock file another user made: the two suites started there by users who
  // may write the catalogue but only read the lock file must not both get in.
  ScratchDirectory dir(false);
  const std::string data = dir.file("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  writeStub(dir, "catalog");
  dir.write("data/catalog.dat", kCatalogue);
  dir.write("data/catalog.lck", "");
  ASSERT_EQ(::chmod(dir.file("data/catalog.dat").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.file("data/catalog.lck").c_str(), 0644), 0);
  const RunOptions asAnotherUser{.workingFolder = "data", .unprivileged = true};
  RunningProgram first(dir, "kiv-e", asAnotherUser);
  ASSERT_TRUE(first.waitForWait(1));
  const RunResult second = runProgram(dir, "kiv-e", asAnotherUser);
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.standardError, "kiv-e: the catalogue in this folder is in use by another process\n");
  first.type("k");
  first.finish();
  // Alone, such a user still works in the folder.
  RunOptions alone = asAnotherUser;
  alone.keys = "k";
  const RunResult later = runProgram(dir, "kiv-e", alone);
  EXPECT_EQ(later.exitStatus, 0) << later.standardError;
}

}  // namespace
}  // namespace kiv::testing
