// What may stand in the data folder besides plain files, and what the programs do about it: named
// pipes, devices and folders at a data file's name, links (the user's own, and links at the names
// of the files the suite makes for itself), a folder or catalogue that is read-only, and the
// temporary files of a save that was killed or ended by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

namespace fs = std::filesystem;

const std::string kAcme = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
const std::string kZinc = catalogueRecord("ZINC WORKS", "ZINC SHEET", "0113 496 0999", "MAY......", "1991");
const std::string kCatalogue = catalogueFile({kAcme, kZinc});
const std::string kNew = catalogueRecord("NEW", "T", "P", "JANUARY..", "2000");

bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

std::string screenText(const ScreenFile& screen) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += screen.row(row) + "\n";
  return text;
}

// Every screen the run waited at, one after the other.
std::string allScreens(const ScratchDirectory& dir, const ProgramRun& run) {
  std::string text;
  for (int wait = 1; wait <= run.screen.waits; ++wait) text += screenText(historyScreen(dir, wait));
  return text;
}

// What the system-call trace of a run (strace -y, so that a descriptor shows its path) says of
// each file put in place by a rename: the names it was put in place under, and for each whether
// the file was synced before the rename and its folder after it.
struct PutInPlace {
  std::string name;
  bool syncedBefore = false;
  bool folderSyncedAfter = false;
};

std::vector<PutInPlace> filesPutInPlace(const std::string& trace, const std::string& workingFolder) {
  // renameat2(AT_FDCWD</dir>, "from", AT_FDCWD</dir>, "to", 0) = 0, or rename("from", "to") = 0
  // with the folder the working one; fsync(3</dir/name>) = 0.
  static const std::regex renameCall(
      R"re(rename(?:at2?)?\((?:[^<,]*<([^>]*)>, )?"([^"]*)", (?:[^<,]*<([^>]*)>, )?"([^"]*)".*\) += 0)re");
  static const std::regex syncCall(R"re((?:fsync|fdatasync)\(\d+<([^>]*)>\) += 0)re");
  std::vector<PutInPlace> found;
  std::set<std::string> synced;  // paths synced since they were last renamed
  std::istringstream lines(trace);
  std::string line;
  std::smatch match;
  const auto absolute = [&](const std::string& folder, const std::string& name) {
    return name.starts_with("/") ? name : (folder.empty() ? workingFolder : folder) + "/" + name;
  };
  while (std::getline(lines, line)) {
    if (std::regex_search(line, match, syncCall)) {
      synced.insert(match[1]);
      for (PutInPlace& put : found) {
        if (fs::path(put.name).parent_path() == fs::path(match[1].str())) put.folderSyncedAfter = true;
      }
    } else if (std::regex_search(line, match, renameCall)) {
      const std::string from = absolute(match[1], match[2]);
      const std::string to = absolute(match[3], match[4]);
      // A draft handed to another draft is not yet in place.
      if (to.find("~kiv-") != std::string::npos) continue;
      found.push_back({to, synced.count(from) != 0, false});
      synced.erase(from);
    }
  }
  return found;
}

TEST(DataFolder, FilesKeptAreOnTheDiskBeforeTheirNameAndTheirFolderAfterWhileWorkFilesAreOnlyRenamed) {
  // Each chain under strace: the files it puts in place, each of them synced before its rename,
  // and its folder synced after it, the user's files (also through a link to a file elsewhere)
  // and the reports a user keeps alike. The work files that only pass from one program to the
  // next (the letter files, temp.dat) and the screen file are put in place by the rename alone:
  // after a power cut the chain that needed them is gone.
  const struct {
    const char* label;
    const char* program;
    std::string keys;
    std::vector<const char*> stubs;
    bool linkedCatalogue;
    std::vector<std::string> expected;  // some of the names put in place
  } cases[] = {
      {"alphabetical list, printed", "kiv-a", "", {"catalog"}, false, {"a.d", "z.d", "output.prn"}},
      {"date order, printed", "kiv-d", "", {"catalog"}, false, {"output.prn"}},
      {"product types", "kiv-h", "\x1bN", {"catalog"}, false, {"records.hlp", "temp.dat"}},
      {"search saved", "kiv-g", "acme\rkN", {"catalog"}, false, {"output.prn"}},
      {"backup", "kiv-f", "", {"catalog"}, false, {"catalog.bak"}},
      {"record added", "catalog", "ANEW\rT\rP\r1\r2000\r", {}, false, {"catalog.dat"}},
      {"record added through a link", "catalog", "ANEW\rT\rP\r1\r2000\r", {}, true, {"elsewhere/catalog.dat"}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const std::string data = dir.file("data");
    ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
    if (c.linkedCatalogue) {
      ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0777), 0);
      dir.write("elsewhere/catalog.dat", kCatalogue);
      ASSERT_EQ(::symlink(dir.file("elsewhere/catalog.dat").c_str(), dir.file("data/catalog.dat").c_str()), 0);
    } else {
      dir.write("data/catalog.dat", kCatalogue);
    }
    dir.write("data/setup.dat", "LPT1Y\r\n");
    for (const char* stub : c.stubs) writeStub(dir, stub);
    const std::string trace = dir.file("trace.txt");
    const RunResult result = runProgram(
        dir, "strace",
        {.keys = c.keys,
         // The leak check cannot run under ptrace.
         .environment = {{"KIV_LPT1", dir.file("printer.txt")}, {"ASAN_OPTIONS", "detect_leaks=0"}},
         .programFolder = "/usr/bin",
         .arguments = {"-f", "-y", "-qq", "-e", "signal=none", "-e", "trace=rename,renameat,renameat2,fsync,fdatasync",
                       "-o", trace, binDirectory() + "/" + c.program},
         .workingFolder = "data"});
    ASSERT_TRUE(dir.exists("trace.txt")) << c.label << ": " << result.standardError;
    const std::vector<PutInPlace> put = filesPutInPlace(readWholeFile(trace), data);
    static const std::regex kPassingAlong(R"((data/)?([a-z0]\.d|temp\.dat))");
    std::set<std::string> names;
    bool screenShown = false;
    for (const PutInPlace& file : put) {
      if (file.name == dir.file("screen.txt")) {
        screenShown = true;
        EXPECT_FALSE(file.syncedBefore) << c.label << ": the screen file was synced";
      }
      if (!file.name.starts_with(data + "/") && !file.name.starts_with(dir.file("elsewhere/"))) continue;
      const std::string name = file.name.substr(dir.path().size() + 1);
      names.insert(name.starts_with("data/") ? name.substr(5) : name);
      if (std::regex_match(name, kPassingAlong)) {
        EXPECT_FALSE(file.syncedBefore) << c.label << ": " << name << " was synced, though it only passes along";
        continue;
      }
      EXPECT_TRUE(file.syncedBefore) << c.label << ": " << name << " renamed into place unsynced";
      EXPECT_TRUE(file.folderSyncedAfter) << c.label << ": the folder of " << name << " not synced after";
    }
    EXPECT_TRUE(screenShown) << c.label << ": no screen file put in place";
    for (const std::string& name : c.expected) EXPECT_EQ(names.count(name), 1u) << c.label << ": " << name;
  }
}

TEST(DataFolder, ANamedPipeADeviceOrAFolderIsRefusedAtOnce) {
  const struct {
    const char* label;
    void (*make)(const std::string& path);
    const char* kind;
  } cases[] = {
      {"named pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0666); }, "a named pipe"},
      {"folder", [](const std::string& path) { ::mkdir(path.c_str(), 0777); }, "a folder"},
      {"link to a device", [](const std::string& path) { ::symlink("/dev/zero", path.c_str()); }, "a device"},
  };
  for (const auto& c : cases) {
    for (const char* program : {"kiv-e", "kiv-f", "kiv-h"}) {
      ScratchDirectory dir(false);
      c.make(dir.file("catalog.dat"));
      const RunResult result = runProgram(dir, program);
      EXPECT_EQ(result.exitStatus, 1) << c.label << " " << program;
      EXPECT_EQ(result.standardError,
                std::string(program) + ": catalog.dat: cannot open: it is " + c.kind + ", not a plain file\n")
          << c.label;
      EXPECT_FALSE(dir.exists("started.log")) << c.label;
    }
  }
}

TEST(DataFolder, LinksAtTheNamesOfTheSuitesOwnFilesAreNeverFollowed) {
  const struct {
    const char* label;
    const char* program;
    std::string keys;
    const char* name;  // of the link in the data folder
    bool dangling;     // the link leads to a file that does not exist
  } cases[] = {
      {"letter file, dangling", "kiv-a", "", "z.d", true},
      {"letter file", "kiv-a", "", "a.d", false},
      {"report", "kiv-g", "acme\rkN", "output.prn", false},
      {"product types count, a file elsewhere", "kiv-h", "", "temp.dat", false},
      {"product types list", "kiv-h", "", "records.hlp", false},
      {"product types count", "kiv-h", "", "temp.dat", true},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    ScratchDirectory elsewhere(false);
    dir.write("catalog.dat", kCatalogue);
    if (!c.dangling) elsewhere.write("victim", "NOT TO BE TOUCHED\r\n");
    ASSERT_EQ(::symlink(elsewhere.file("victim").c_str(), dir.file(c.name).c_str()), 0);
    for (const char* stub : {"catalog", "kiv-b", "kiv-j"}) writeStub(dir, stub);
    const RunResult result = runProgram(dir, c.program, {.keys = c.keys});
    EXPECT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    if (c.dangling) {
      EXPECT_FALSE(elsewhere.exists("victim")) << c.label << ": a file was made outside the folder";
    } else {
      EXPECT_EQ(elsewhere.read("victim"), "NOT TO BE TOUCHED\r\n") << c.label;
    }
    EXPECT_FALSE(isLink(dir.file(c.name))) << c.label;
  }
  // The letter file made in the link's place holds the letter's records.
  ScratchDirectory dir(false);
  ScratchDirectory elsewhere(false);
  dir.write("catalog.dat", kCatalogue);
  ASSERT_EQ(::symlink(elsewhere.file("gone").c_str(), dir.file("z.d").c_str()), 0);
  writeStub(dir, "kiv-b");
  ASSERT_EQ(runProgram(dir, "kiv-a").exitStatus, 0);
  EXPECT_EQ(dir.read("z.d"), kZinc + "\r\n");
  // To be read, such a link is refused rather than followed.
  ScratchDirectory reading(false);
  reading.write("victim", "SECRET\r\n");
  reading.write("catalog.dat", kCatalogue);
  ASSERT_EQ(::symlink(reading.file("victim").c_str(), reading.file("a.d").c_str()), 0);
  writeStub(reading, "kiv-c");
  const RunResult sorter = runProgram(reading, "kiv-b");
  EXPECT_EQ(sorter.exitStatus, 1);
  EXPECT_EQ(
      sorter.standardError,
      "kiv-b: a.d: cannot open for reading: it is a link, and the suite does not follow links to its own files\n");
  EXPECT_FALSE(reading.exists("started.log"));
}

TEST(DataFolder, TheUsersLinksStayAndTheFilesTheyLeadToAreReplaced) {
  const struct {
    const char* label;
    const char* program;
    std::string keys;
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"catalogue, a record added", "catalog", "ANEW\rT\rP\r1\r2000\rG", "catalog.dat", kCatalogue,
       kCatalogue + kNew + "\r\n"},
      {"catalogue, a record deleted", "catalog", "Bacme\r\rYG", "catalog.dat", kCatalogue, kZinc + "\r\n"},
      {"backup", "kiv-f", "", "catalog.bak", "AN OLD BACKUP\r\n", kCatalogue},
      {"setup", "kiv-i", "ABX", "setup.dat", "LPT1Y\r\n", "LPT2Y\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    ScratchDirectory elsewhere(false);
    if (std::string(c.name) != "catalog.dat") dir.write("catalog.dat", kCatalogue);
    elsewhere.write("the file", c.before);
    ::chmod(elsewhere.file("the file").c_str(), 0640);
    ASSERT_EQ(::symlink(elsewhere.file("the file").c_str(), dir.file(c.name).c_str()), 0);
    writeStub(dir, "catalog");
    writeStub(dir, "kiv-e");
    const RunResult result = runProgram(dir, c.program, {.keys = c.keys});
    EXPECT_EQ(result.exitStatus, 0) << c.label << ": " << result.standardError;
    EXPECT_EQ(elsewhere.read("the file"), c.after) << c.label;
    EXPECT_TRUE(isLink(dir.file(c.name))) << c.label;
    EXPECT_EQ(fs::read_symlink(dir.file(c.name)).string(), elsewhere.file("the file")) << c.label;
    EXPECT_EQ(fs::status(elsewhere.file("the file")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.label;
    EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << c.label;
    EXPECT_TRUE(temporaryFiles(elsewhere.path()).empty()) << c.label;
  }
  // A link of the user's that leads nowhere is said to, and nothing is made where it points.
  ScratchDirectory dir(false);
  ScratchDirectory elsewhere(false);
  ASSERT_EQ(::symlink(elsewhere.file("gone").c_str(), dir.file("catalog.dat").c_str()), 0);
  const RunResult result = runProgram(dir, "kiv-e");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "kiv-e: catalog.dat: cannot open: it is a link to a file that does not exist\n");
  EXPECT_FALSE(elsewhere.exists("gone"));
}

TEST(DataFolder, AReadOnlyFolderStillCountsAndFindsAndTheEditorSaysItCannotSave) {
  const struct {
    const char* label;
    mode_t folder;
    mode_t catalogue;
  } cases[] = {{"read-only folder", 0555, 0644}, {"read-only catalogue", 0777, 0444}};
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    const std::string data = dir.file("data");
    ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
    dir.write("data/catalog.dat", kCatalogue);
    dir.write("data/setup.dat", "LPT1Y\r\n");
    ::chmod(dir.file("data/catalog.dat").c_str(), c.catalogue);
    ::chmod(data.c_str(), c.folder);
    const RunOptions options{.keepHistory = true, .workingFolder = "data", .unprivileged = true};

    // Counting: the number of records, then the wait for a key (here no more keys).
    RunOptions count = options;
    const ProgramRun counted = runAndLoadScreen(dir, "kiv-e", count);
    EXPECT_EQ(counted.result.standardError, "kiv-e: no more keys\n") << c.label;
    EXPECT_EQ(counted.screen.textAt(13, 33, 3), " 2 ") << c.label;

    // The search keeps what it finds in output.prn: beside a read-only catalogue it works; in a
    // read-only folder the module ends with its report, naming the file.
    RunOptions search = options;
    search.keys = "acme\rkN";
    const RunResult searched = runProgram(dir, "kiv-g", search);
    if (c.folder == 0555) {
      EXPECT_EQ(searched.standardError, "kiv-g: output.prn: cannot save its new version: Permission denied\n");
    } else {
      EXPECT_EQ(searched.standardError, "catalog: no more keys\n");  // the menu came next
      EXPECT_NE(dir.read("data/output.prn").find("ACME ENGINEERING LTD"), std::string::npos);
    }

    // The editor finds and shows the record, and the save that cannot be made is said in the
    // pop-up; the menu goes on (B, then no more keys).
    for (const std::string keys : {"Cacme\r\r\r\r\r\r\rkB", "Bacme\r\rYkB", "ANEW\rT\rP\r1\r2000\rkB"}) {
      fs::remove_all(dir.file("history"));
      fs::remove(dir.file("screen.txt"));
      RunOptions edit = options;
      edit.keys = keys;
      const ProgramRun run = runAndLoadScreen(dir, "catalog", edit);
      const std::string shown = allScreens(dir, run);
      EXPECT_EQ(run.result.standardError, "catalog: no more keys\n") << c.label << " " << keys;
      EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED"), std::string::npos) << c.label;
      EXPECT_NE(shown.find("catalog.dat: cannot save its new version: Permission denied"), std::string::npos)
          << c.label << keys << "\n"
          << shown;
      EXPECT_NE(screenText(run.screen).find("FIND NAME"), std::string::npos) << c.label << " " << keys;
      EXPECT_EQ(dir.read("data/catalog.dat"), kCatalogue) << c.label;
      EXPECT_TRUE(temporaryFiles(data).empty()) << c.label;
    }
    ::chmod(data.c_str(), 0777);
  }
}

// Every file of the folder and its bytes, in name order.
std::string folderContents(const std::string& folder) {
  std::string contents;
  for (const std::string& name : namesInFolder(folder)) {
    contents += name + "\n" + readWholeFile(folder + "/" + name) + "\n";
  }
  return contents;
}

TEST(DataFolder, AReadOnlyFolderStillSearchesAndShowsTheRecordsFoundAndOnlyTheSaveIsRefused) {
  // The same search in a writable folder and in a read-only one: every screen alike, up to the
  // step that puts output.prn in place, which the read-only folder refuses with the report.
  const struct {
    const char* label;
    std::string keys;  // every record (the empty text), a key for each of the two, the answer
    bool sameLastScreen;
  } cases[] = {
      {"answer No", "\rkkN", true},
      // Printing begins by putting the titled selection in place: nothing reaches the printer.
      {"answer Yes", "\rkkY", false},
  };
  for (const auto& c : cases) {
    std::vector<ProgramRun> runs;
    std::vector<std::vector<ScreenFile>> waits;  // the screen of each key wait, per run
    for (const mode_t folder : {mode_t{0777}, mode_t{0555}}) {
      ScratchDirectory dir(false);
      const std::string data = dir.file("data");
      ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
      dir.write("data/catalog.dat", kCatalogue);
      dir.write("data/setup.dat", "LPT1Y\r\n");
      dir.write("data/output.prn", "AN EARLIER REPORT\r\n");
      writeStub(dir, "catalog");
      ::chmod(data.c_str(), folder);
      const std::string before = folderContents(data);
      runs.push_back(runAndLoadScreen(dir, "kiv-g",
                                      {.keys = c.keys,
                                       .environment = {{"KIV_LPT1", dir.file("printer")}},
                                       .keepHistory = true,
                                       .workingFolder = "data",
                                       .unprivileged = true}));
      waits.emplace_back();
      for (int wait = 1; wait <= runs.back().screen.waits; ++wait) waits.back().push_back(historyScreen(dir, wait));
      EXPECT_TRUE(temporaryFiles(data).empty()) << c.label;
      EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << c.label;
      if (folder == 0777) {
        EXPECT_EQ(runs.back().result.exitStatus, 0) << c.label << ": " << runs.back().result.standardError;
        EXPECT_EQ(dir.read("data/started.log"), "catalog\n") << c.label;
        EXPECT_EQ(dir.exists("printer"), c.keys.back() == 'Y') << c.label;
      } else {
        EXPECT_EQ(runs.back().result.exitStatus, 1) << c.label;
        EXPECT_EQ(runs.back().result.standardError,
                  "kiv-g: output.prn: cannot save its new version: Permission denied\n")
            << c.label;
        EXPECT_EQ(folderContents(data), before) << c.label;
        EXPECT_FALSE(dir.exists("printer")) << c.label;
      }
      ::chmod(data.c_str(), 0777);
    }
    // The typed text, the two records, the question: four waits, each screen cell for cell alike.
    ASSERT_EQ(waits[0].size(), 4u) << c.label;
    ASSERT_EQ(waits[1].size(), waits[0].size()) << c.label;
    for (std::size_t wait = 0; wait < waits[0].size(); ++wait) {
      EXPECT_EQ(differences(waits[0][wait], waits[1][wait]), "") << c.label << ", wait " << wait + 1;
      EXPECT_TRUE(waits[1][wait] == waits[0][wait]) << c.label << ", wait " << wait + 1;
    }
    EXPECT_EQ(waits[1][2].textAt(21, 29, 19), " RECORD :  2  of  2") << c.label;
    if (c.sameLastScreen) {
      EXPECT_EQ(differences(runs[0].screen, runs[1].screen), "") << c.label;
      EXPECT_TRUE(runs[1].screen == runs[0].screen) << c.label;
    } else {
      EXPECT_NE(screenText(runs[1].screen).find("Printing..."), std::string::npos) << c.label;
    }
  }
}

TEST(DataFolder, TheEditorSaysWhenItCannotReadTheCatalogueAndTheMenuGoesOn) {
  const struct {
    const char* label;
    bool readOnly;  // the folder, with no catalog.dat in it
    const char* message;
  } cases[] = {
      {"named pipe", false, "catalog.dat: cannot open: it is a named pipe, not a plain file"},
      {"no catalogue in a read-only folder", true, "catalog.dat: cannot create: Permission denied"},
  };
  for (const auto& c : cases) {
    for (const char* entry : {"B", "C"}) {
      ScratchDirectory dir(false);
      const std::string data = dir.file("data");
      ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
      if (!c.readOnly) ::mkfifo(dir.file("data/catalog.dat").c_str(), 0666);
      ::chmod(data.c_str(), c.readOnly ? 0555 : 0777);
      const ProgramRun run = runAndLoadScreen(dir, "catalog",
                                              {.keys = std::string(entry) + "acme\rkB",
                                               .keepHistory = true,
                                               .workingFolder = "data",
                                               .unprivileged = true});
      const std::string shown = allScreens(dir, run);
      EXPECT_EQ(run.result.standardError, "catalog: no more keys\n") << c.label << " " << entry;
      EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE READ"), std::string::npos) << c.label << " " << entry;
      EXPECT_NE(shown.find(c.message), std::string::npos) << c.label << " " << entry << "\n" << shown;
      EXPECT_NE(screenText(run.screen).find("FIND NAME"), std::string::npos) << c.label << " " << entry;
      ::chmod(data.c_str(), 0777);
    }
  }
}

// Starts kiv-f on a large catalogue, waits until its new backup is being written and sends it
// the signal; returns how it ended.
int signalDuringBackup(const ScratchDirectory& dir, int signal) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::setenv("KIV_SCREEN_FILE", dir.file("screen.txt").c_str(), 1);
    const std::string program = binDirectory() + "/kiv-f";
    ::execl(program.c_str(), "kiv-f", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  waitForTemporaryFile(dir.path());
  ::kill(child, signal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(DataFolder, ASignalDuringASaveLeavesTheOldFileAndNoTemporaryOneAfterTheNextStart) {
  std::string large;
  for (int i = 0; i < 200000; ++i) large += kAcme + "\r\n";  // about 20 MB
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", large);
    dir.write("catalog.bak", "AN OLD BACKUP\r\n");
    const int status = signalDuringBackup(dir, signal);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal << ": the backup ended before the signal came";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(dir.read("catalog.bak"), "AN OLD BACKUP\r\n") << signal;
    if (signal != SIGKILL) {
      EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << signal << ": the handler left the temporary file";
      continue;
    }
    // A kill cannot be handled: the next program to start clears what was left, and only that.
    ASSERT_EQ(temporaryFiles(dir.path()).size(), 1u);
    dir.write("notes~kiv-1", "THE USER'S\r\n");
    dir.write("catalog.dat~kiv-abcdefg", "THE USER'S\r\n");
    writeStub(dir, "catalog");
    runProgram(dir, "kiv-e", {.keys = "k"});
    EXPECT_EQ(temporaryFiles(dir.path()), (std::vector<std::string>{"catalog.dat~kiv-abcdefg", "notes~kiv-1"}))
        << "only the file left by the killed run goes";
  }
}

TEST(DataFolder, TheStartUpCleanUpTakesOnlyTheScratchFilesOfTheSuitesOwnNamesAndOfThisUser) {
  const struct {
    const char* name;
    bool goes;
  } cases[] = {
      {"catalog.dat~kiv-a1B2c3", true},
      {"CATALOG.BAK~kiv-000000", true},
      {"setup.dat~kiv-zzzzzz", true},
      {"output.prn~kiv-Q1w2E3", true},
      {"records.hlp~kiv-abcdef", true},
      {"temp.dat~kiv-abcdef", true},
      {"catalog.undo~kiv-abcdef", true},
      {"q.d~kiv-abcdef", true},
      {"0.d~kiv-abcdef", true},
      {"notes.txt~kiv-draft1", false},
      {"Budget 2026~kiv-FINAL2", false},
      {"1.d~kiv-abcdef", false},
      {"catalog.dat.old~kiv-abcdef", false},
      {"my catalog.dat~kiv-abcdef", false},
      {"catalog.dat~kiv-abcdefg", false},
      {"catalog.dat~kiv-abc-ef", false},
  };
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  writeStub(dir, "catalog");
  for (const auto& c : cases) dir.write(c.name, "THE USER'S\r\n");
  // One of the suite's names, but a file another user left beside a shared catalogue.
  dir.write("temp.dat~kiv-theirs", "THEIRS\r\n");
  ASSERT_EQ(::chown(dir.file("temp.dat~kiv-theirs").c_str(), 65534, 65534), 0);
  // Beside the file the user's link leads to, only that file's own scratch names go.
  ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
  dir.write("elsewhere/backup.txt", kCatalogue);
  ASSERT_EQ(::symlink(dir.file("elsewhere/backup.txt").c_str(), dir.file("catalog.bak").c_str()), 0);
  for (const char* name : {"backup.txt~kiv-abcdef", "catalog.dat~kiv-abcdef", "notes.txt~kiv-draft1"}) {
    dir.write(std::string("elsewhere/") + name, "THE USER'S\r\n");
  }

  const RunResult run = runProgram(dir, "kiv-e", {.keys = "k"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  for (const auto& c : cases) {
    EXPECT_EQ(dir.exists(c.name), !c.goes) << c.name;
    if (!c.goes && dir.exists(c.name)) {
      EXPECT_EQ(dir.read(c.name), "THE USER'S\r\n") << c.name;
    }
  }
  EXPECT_EQ(dir.read("temp.dat~kiv-theirs"), "THEIRS\r\n");
  EXPECT_EQ(namesInFolder(dir.file("elsewhere")),
            (std::vector<std::string>{"backup.txt", "catalog.dat~kiv-abcdef", "notes.txt~kiv-draft1"}));
}

}  // namespace
}  // namespace kiv::testing
