// Where the programs of a chain are found: in the folders of KIV_PROGRAM_PATH, beside the running
// program, in the installed suite's folders; never in the data folder, which may have come from
// anywhere.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kCatalogue =
    catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS", "0121 496 0000", "MARCH....", "1994") + "\r\n" +
    catalogueRecord("BOLT & NUT CO", "FASTENERS", "01632 960 111", "?????????", "????") + "\r\n";

// A stand-in that notes the folder it was found in.
void writeMarkedStub(const ScratchDirectory& dir, const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(dir.file(folder));
  dir.write(folder + "/" + name, "#!/bin/sh\necho " + folder + " >> started.log\n");
  ::chmod(dir.file(folder + "/" + name).c_str(), 0755);
}

// The count kiv-e showed at the wait, when it showed one.
std::string countShown(const ScratchDirectory& dir, int wait) {
  const ScreenFile screen = historyScreen(dir, wait);
  return screen.textAt(11, 28, 23) == "║  NUMBER OF RECORDS  ║" ? screen.textAt(13, 33, 3) : "no count";
}

TEST(ProgramLookup, AProgramInTheDataFolderIsNeverStarted) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  // Programs of the suite's names that came with the folder.
  for (const char* name : {"catalog", "kiv-e", "kiv-f"}) writeMarkedStub(dir, ".", name);
  // The menu finds the real counter and leaving program beside it: G counts, X leaves.
  const RunResult run = runProgram(dir, "catalog", {.keys = "GkX", .keepHistory = true, .stubsFound = false});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_FALSE(dir.exists("started.log"));
  EXPECT_EQ(countShown(dir, 2), " 2 ");
  EXPECT_EQ(dir.read("catalog.bak"), kCatalogue);

  // A menu alone in its folder finds no counter at all and beeps: the one in the data folder
  // still does not run.
  ScratchDirectory alone(false);
  writeMarkedStub(alone, ".", "kiv-e");
  const RunResult lonely =
      runAndLoadScreen(alone, "catalog", {.keys = "G", .runCopy = true, .stubsFound = false}).result;
  EXPECT_EQ(lonely.standardError, "catalog: no more keys\n");
  EXPECT_EQ(loadScreen(alone).beeps, 1);
  EXPECT_FALSE(alone.exists("started.log"));
}

TEST(ProgramLookup, TheFoldersOfTheProgramPathComeFirstInTheirOrder) {
  const struct {
    const char* label;
    std::vector<std::string> stubs;  // the folders holding a kiv-e
    std::string path;                // KIV_PROGRAM_PATH, folders relative to the scratch folder
    const char* started;             // the folder whose kiv-e ran, or "" for the real one
  } cases[] = {
      {"the first folder that has it", {"one", "two"}, "one:two", "one\n"},
      {"a later folder", {"two"}, "one:two", "two\n"},
      {"empty and relative entries never mean the data folder", {".", "two"}, ":.:one::two:", "two\n"},
      {"none has it: the one beside the menu", {"."}, "one", ""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    std::filesystem::create_directories(dir.file("one"));
    for (const std::string& folder : c.stubs) writeMarkedStub(dir, folder, "kiv-e");
    std::string path;
    std::string rest = c.path;
    for (std::size_t colon; !rest.empty(); rest = colon == std::string::npos ? "" : rest.substr(colon + 1)) {
      colon = rest.find(':');
      const std::string entry = rest.substr(0, colon);
      path += (entry.empty() || entry == "." ? entry : dir.file(entry)) + (colon == std::string::npos ? "" : ":");
    }
    const RunResult run = runProgram(
        dir, "catalog",
        {.keys = "Gk", .environment = {{"KIV_PROGRAM_PATH", path}}, .keepHistory = true, .stubsFound = false});
    if (*c.started != '\0') {
      EXPECT_EQ(dir.read("started.log"), c.started) << c.label;
    } else {
      EXPECT_FALSE(dir.exists("started.log")) << c.label;
      EXPECT_EQ(countShown(dir, 2), " 2 ") << c.label << run.standardError;
    }
  }
}

TEST(ProgramLookup, AFolderOfTheProgramPathThatLeadsToTheDataFolderOrThatOthersMayWriteToIsSkipped) {
  const struct {
    const char* label;
    void (*make)(const ScratchDirectory& dir);
    std::string entry;    // KIV_PROGRAM_PATH: a folder relative to the scratch folder, or an absolute one
    const char* started;  // the folder whose kiv-e ran, or "" for the real one beside the menu
  } cases[] = {
      {"the working directory of whichever process looks", nullptr, "/proc/self/cwd", ""},
      {"a link to the data folder",
       [](const ScratchDirectory& dir) { ::symlink(dir.path().c_str(), dir.file("here").c_str()); }, "here", ""},
      {"a way up to the data folder", nullptr, "one/..", ""},
      {"a folder all may write to", [](const ScratchDirectory& dir) { ::chmod(dir.file("one").c_str(), 0777); }, "one",
       ""},
      {"a folder a group of others may write to",
       [](const ScratchDirectory& dir) {
         ::chmod(dir.file("one").c_str(), 0775);
         [[maybe_unused]] const int changed = ::chown(dir.file("one").c_str(), ::geteuid(), 65534);
       },
       "one", ""},
      {"a folder of another user",
       [](const ScratchDirectory& dir) {
         [[maybe_unused]] const int changed = ::chown(dir.file("one").c_str(), 65534, 65534);
       },
       "one", ""},
      {"a folder in one that all may write to",
       [](const ScratchDirectory& dir) {
         ::mkdir(dir.file("open").c_str(), 0777);
         ::chmod(dir.file("open").c_str(), 0777);
         std::filesystem::rename(dir.file("one"), dir.file("open/one"));
       },
       "open/one", ""},
      {"a folder of its own in one whose sticky bit keeps others from it",
       [](const ScratchDirectory& dir) {
         ::mkdir(dir.file("shared").c_str(), 0777);
         ::chmod(dir.file("shared").c_str(), 01777);
         std::filesystem::rename(dir.file("one"), dir.file("shared/one"));
       },
       "shared/one", "one\n"},
      {"the data folder named as it is, as the tests name it", nullptr, ".", ".\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    writeMarkedStub(dir, ".", "kiv-e");
    writeMarkedStub(dir, "one", "kiv-e");
    if (c.make != nullptr) c.make(dir);
    const std::string entry = c.entry.front() == '/' ? c.entry : c.entry == "." ? dir.path() : dir.file(c.entry);
    const RunResult run = runProgram(
        dir, "catalog",
        {.keys = "Gk", .environment = {{"KIV_PROGRAM_PATH", entry}}, .keepHistory = true, .stubsFound = false});
    if (*c.started != '\0') {
      EXPECT_EQ(readWholeFile(dir.file("started.log")), c.started) << c.label;
    } else {
      EXPECT_FALSE(dir.exists("started.log")) << c.label << ": " << readWholeFile(dir.file("started.log"));
      EXPECT_EQ(countShown(dir, 2), " 2 ") << c.label << run.standardError;
    }
  }
}

TEST(InstalledSuite, StartsWholeFromAnotherFolder) {
  ScratchDirectory install(false);
  const std::string prefix = install.file("prefix");
  const std::string command = std::string("'") + KIV_CMAKE + "' --install '" + KIV_BUILD_DIR + "' --prefix '" + prefix +
                              "' > '" + install.file("install.log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << install.read("install.log");
  // catalog in bin/, the modules in a folder of their own...
  std::vector<std::string> installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix)) {
    if (entry.is_regular_file()) installed.push_back(std::filesystem::relative(entry.path(), prefix));
  }
  std::sort(installed.begin(), installed.end());
  std::vector<std::string> expected = {"bin/catalog"};
  for (char module = 'a'; module <= 'j'; ++module) {
    expected.push_back(std::string("libexec/catalogue-suite/kiv-") + module);
  }
  // ...the desktop entry and its icon, the doc folder, lintian's notes on the package, and the
  // manual page, compressed, where man(1) looks under the prefix.
  for (const char* file :
       {"share/applications/catalogue-suite.desktop", "share/doc/catalogue-suite/changelog.Debian.gz",
        "share/doc/catalogue-suite/copyright", "share/icons/hicolor/scalable/apps/catalogue-suite.svg",
        "share/lintian/overrides/catalogue-suite", "share/man/man1/catalog.1.gz"}) {
    expected.push_back(file);
  }
  EXPECT_EQ(installed, expected);

  // From a data folder elsewhere: count (catalog -> kiv-e -> catalog), the alphabetical list
  // (kiv-a -> kiv-b -> kiv-c -> catalog), then leave (kiv-f).
  ScratchDirectory data(false);
  data.write("catalog.dat", kCatalogue);
  data.write("setup.dat", "LPT1N\r\n");
  const RunResult run = runProgram(data, "catalog",
                                   {.keys = "GkE",
                                    .environment = {{"KIV_LPT1", data.file("printer.txt")}},
                                    .keepHistory = true,
                                    .stubsFound = false,
                                    .programFolder = prefix + "/bin",
                                    .answers = {{4, "X"}}});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(countShown(data, 2), " 2 ");
  const std::string printed = data.read("printer.txt");
  EXPECT_NE(printed.find(" MANUFACTURERS IN ALPHABETICAL ORDER "), std::string::npos) << printed;
  EXPECT_NE(printed.find("BOLT & NUT CO"), std::string::npos) << printed;
  EXPECT_EQ(data.read("catalog.bak"), kCatalogue);
}

}  // namespace
}  // namespace kiv::testing
