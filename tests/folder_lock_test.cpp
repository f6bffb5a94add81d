// One chain of programs per data folder: while one chain works in a folder, a second suite
// started there is refused with a message before it touches the screen file or any other file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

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

constexpr const char* kKeepsNoLocks = "THIS FOLDER KEEPS NO LOCKS : CHANGES ARE NOT SAFE HERE";
const std::string kFirst = catalogueRecord("FIRST", "T", "P", "JANUARY..", "2000");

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

TEST(OneChainPerFolder, ALockFileThatIsNoFileOfItsOwnIsReportedAndNothingIsWrittenThrough) {
  const std::string link =
      "kiv-e: catalog.lck: cannot lock: it is a link, and the suite does not follow links to its own files\n";
  const struct {
    const char* label;
    void (*make)(const ScratchDirectory& dir);
    const char* report;
  } cases[] = {
      {"a link to a file of the user's outside the folder",
       [](const ScratchDirectory& dir) {
         ::symlink(dir.file("elsewhere/target").c_str(), dir.file("catalog.lck").c_str());
       },
       link.c_str()},
      {"a link that leads nowhere",
       [](const ScratchDirectory& dir) {
         ::symlink(dir.file("elsewhere/none").c_str(), dir.file("catalog.lck").c_str());
       },
       link.c_str()},
      {"a second name of a file of the user's",
       [](const ScratchDirectory& dir) {
         ::link(dir.file("elsewhere/target").c_str(), dir.file("catalog.lck").c_str());
       },
       "kiv-e: catalog.lck: cannot lock: the file has other names too (a hard link), and the suite writes only into "
       "a lock file of its own\n"},
      {"a folder", [](const ScratchDirectory& dir) { ::mkdir(dir.file("catalog.lck").c_str(), 0777); },
       "kiv-e: catalog.lck: cannot open for locking: Is a directory\n"},
      {"a named pipe", [](const ScratchDirectory& dir) { ::mkfifo(dir.file("catalog.lck").c_str(), 0666); },
       "kiv-e: catalog.lck: cannot lock: not a regular file\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    writeStub(dir, "catalog");
    ::mkdir(dir.file("elsewhere").c_str(), 0777);
    dir.write("elsewhere/target", "THE USER'S\n");
    c.make(dir);
    const RunResult result = runProgram(dir, "kiv-e", {.keys = "k"});
    EXPECT_EQ(result.exitStatus, 1) << c.label;
    EXPECT_EQ(result.standardError, c.report) << c.label;
    EXPECT_EQ(dir.read("elsewhere/target"), "THE USER'S\n") << c.label;
    EXPECT_EQ(namesInFolder(dir.file("elsewhere")), std::vector<std::string>{"target"}) << c.label;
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

// Two members of one group who share a folder (the set-group-ID bit gives every new file there
// the folder's group), each with their own umask.
constexpr gid_t kTeam = 4242;
constexpr std::pair<uid_t, gid_t> kAlice{4001, kTeam};
constexpr std::pair<uid_t, gid_t> kBob{4002, kTeam};

// The scratch directory open to both (their screen file lies there) and its folder "data" the
// group's, with the catalogue in it.
void shareWithTheTeam(const ScratchDirectory& dir, mode_t folderMode = 02770) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string data = dir.file("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(::chown(data.c_str(), 0, kTeam), 0);
  ASSERT_EQ(::chmod(data.c_str(), folderMode), 0);
  dir.write("data/catalog.dat", kCatalogue);
  ASSERT_EQ(::chown(dir.file("data/catalog.dat").c_str(), kAlice.first, kTeam), 0);
  ASSERT_EQ(::chmod(dir.file("data/catalog.dat").c_str(), 0660), 0);
}

const std::string kAlicesRecord = catalogueRecord("ALICE'S", "T", "P", "JANUARY..", "2000");
const std::string kBobsRecord = catalogueRecord("BOB'S", "T", "P", "JANUARY..", "2000");

TEST(OneChainPerFolder, TwoMembersOfAGroupFolderWithUmask077ExcludeEachOtherAndLoseNoRecord) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two users";
  ScratchDirectory dir(false);
  shareWithTheTeam(dir);
  const RunOptions asAlice{.stubsFound = false, .workingFolder = "data", .user = kAlice, .umask = 077};
  RunningProgram alice(dir, "catalog", asAlice);
  ASSERT_TRUE(alice.waitForWait(1));
  alice.type("A");
  ASSERT_TRUE(alice.waitForWait(2));
  // Made for every member, whatever the umask of the one who made it.
  struct stat lock;
  ASSERT_EQ(::stat(dir.file("data/catalog.lck").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  EXPECT_EQ(lock.st_gid, kTeam);

  RunOptions asBob{
      .keys = "ABOB'S\rT\rP\r1\r2000\r", .stubsFound = false, .workingFolder = "data", .user = kBob, .umask = 077};
  const RunResult refused = runProgram(dir, "catalog", asBob);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.standardError, inUseBy("catalog", alice.pid(), "catalog"));

  alice.type("ALICE'S\rT\rP\r1\r2000\r");
  alice.finish();
  EXPECT_EQ(dir.read("data/catalog.dat"), kCatalogue + kAlicesRecord + "\r\n");
  // Once Alice has gone, Bob gets in (on a screen of his own).
  ASSERT_EQ(::unlink(dir.file("screen.txt").c_str()), 0);
  const RunResult later =
      runProgram(dir, "kiv-e", {.keys = "k", .stubsFound = false, .workingFolder = "data", .user = kBob, .umask = 077});
  EXPECT_EQ(later.standardError, "catalog: no more keys\n");
  // And he saves a record of his own: the undo journal Alice left is his to read and replace too.
  ASSERT_EQ(::unlink(dir.file("screen.txt").c_str()), 0);
  asBob.keepHistory = true;
  const RunResult added = runProgram(dir, "catalog", asBob);
  EXPECT_EQ(added.standardError, "catalog: no more keys\n");
  EXPECT_EQ(dir.read("data/catalog.dat"), kCatalogue + kAlicesRecord + "\r\n" + kBobsRecord + "\r\n");
  struct stat journal;
  ASSERT_EQ(::stat(dir.file("data/catalog.undo").c_str(), &journal), 0);
  EXPECT_EQ(journal.st_mode & 07777, 0660u);
}

TEST(OneChainPerFolder, ALockFileTheUserCannotOpenIsARefusalThatSaysWhoseItIsAndHowToMendIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two users";
  const struct {
    const char* label;
    uid_t owner;
    mode_t mode;
    mode_t folder;
    const char* report;  // empty: the count runs, as the folder cannot be written
  } cases[] = {
      {"another member's, made under umask 077 by a suite of old", kAlice.first, 0600, 02770,
       "kiv-e: the lock file catalog.lck belongs to uid 4001 with mode 0600, and cannot be opened by uid 4002, so "
       "the suite cannot keep a second user out of the catalogue; once no one uses it, its owner or root can mend it "
       "with 'chmod 660 catalog.lck' or remove it\n"},
      {"the user's own, of mode 0000", kBob.first, 0000, 02775,
       "kiv-e: the lock file catalog.lck belongs to uid 4002 with mode 0000, and cannot be opened by uid 4002, so "
       "the suite cannot keep a second user out of the catalogue; once no one uses it, its owner or root can mend it "
       "with 'chmod 664 catalog.lck' or remove it\n"},
      // Nothing can be changed by this user here, so nothing is lost by reading without the lock.
      {"in a folder the user may only read", kAlice.first, 0600, 02750, ""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    shareWithTheTeam(dir, c.folder);
    dir.write("data/catalog.lck", "");
    ASSERT_EQ(::chown(dir.file("data/catalog.lck").c_str(), c.owner, kTeam), 0);
    ASSERT_EQ(::chmod(dir.file("data/catalog.lck").c_str(), c.mode), 0);
    const auto before = folderContents(dir);
    const RunResult result =
        runProgram(dir, "kiv-e", {.keys = "k", .stubsFound = false, .workingFolder = "data", .user = kBob});
    if (*c.report == '\0') {
      // The count took its key and started the menu, which found none.
      EXPECT_EQ(result.standardError, "catalog: no more keys\n") << c.label;
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1) << c.label;
    EXPECT_EQ(result.standardError, c.report) << c.label;
    EXPECT_EQ(folderContents(dir), before) << c.label << ": the refusal changed the folder";
  }
}

// The folder of a network file system whose lock service is missing: taking the lock fails with
// ENOLCK (or ENOSYS). The count still runs; every change is refused with the hint and nothing is
// written, unless KIV_NO_LOCKS=accept says that the user takes the risk.
TEST(OneChainPerFolder, WhereTheFolderKeepsNoLocksEveryChangeIsRefusedUnlessTheUserAcceptsTheRisk) {
  const std::string added = kCatalogue + kFirst + "\r\n";
  const struct {
    const char* label;
    const char* program;
    std::string keys;
    int lockErrno;
    bool accepted;
    int status;
    std::string report;
    std::string catalogue;  // after
    bool backup;            // catalog.bak made
  } cases[] = {
      {"the record editor", "catalog", "AFIRST\rT\rP\r1\r2000\r", ENOLCK, false, 1, "catalog: no more keys\n",
       kCatalogue, false},
      {"the backup", "kiv-f", "", ENOLCK, false, 1,
       "kiv-f: THIS FOLDER KEEPS NO LOCKS : CHANGES ARE NOT SAFE HERE (nothing was changed; KIV_NO_LOCKS=accept lets "
       "changes through at the user's own risk)\n",
       kCatalogue, false},
      {"the backup, locks unknown to the system", "kiv-f", "", ENOSYS, false, 1,
       "kiv-f: THIS FOLDER KEEPS NO LOCKS : CHANGES ARE NOT SAFE HERE (nothing was changed; KIV_NO_LOCKS=accept lets "
       "changes through at the user's own risk)\n",
       kCatalogue, false},
      {"the count, which changes nothing", "kiv-e", "k", ENOLCK, false, 0, "", kCatalogue, false},
      {"the record editor, the risk accepted", "catalog", "AFIRST\rT\rP\r1\r2000\r", ENOLCK, true, 1,
       "catalog: no more keys\n", added, false},
      {"the backup, the risk accepted", "kiv-f", "", ENOLCK, true, 0, "", kCatalogue, true},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    writeStub(dir, "catalog");
    RunOptions options{.keys = c.keys,
                       .environment = keepingNoLocks(c.lockErrno),
                       .keepHistory = true,
                       .stubsFound = std::string(c.program) != "catalog"};
    if (c.accepted) options.environment.emplace_back("KIV_NO_LOCKS", "accept");
    const RunResult result = runProgram(dir, c.program, options);
    EXPECT_EQ(result.exitStatus, c.status) << c.label << result.standardError;
    EXPECT_EQ(result.standardError, c.report) << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue) << c.label;
    EXPECT_EQ(dir.exists("catalog.bak"), c.backup) << c.label;
    EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << c.label;
    if (std::string(c.program) != "catalog") continue;
    // The menu says so from the start; the editor's save says so, and that nothing was saved.
    EXPECT_EQ(historyScreen(dir, 1).row(23).find(kKeepsNoLocks) != std::string::npos, !c.accepted) << c.label;
    if (c.accepted) continue;
    const ScreenFile popup = loadScreen(dir);
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += popup.row(row) + "\n";
    EXPECT_NE(shown.find("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED"), std::string::npos) << shown;
    EXPECT_NE(shown.find(kKeepsNoLocks), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace kiv::testing

namespace kiv::testing {
namespace {

const std::string kSecond = catalogueRecord("SECOND", "T", "P", "JANUARY..", "2000");

TEST(OneChainPerFolder, ALockDescriptorOpenedByHandBesideASharedHolderLetsNoSecondSuiteIn) {
  // The first suite's user may only read the lock file, so it holds a shared lock; a descriptor of
  // the same file, opened for reading and named as if the chain had handed it down, must not let
  // a second suite share it: two records added at once would lose one.
  ScratchDirectory dir(false);
  const std::string data = dir.file("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  dir.write("data/catalog.dat", kCatalogue);
  // The note of a holder long gone, which a refusal beside a shared lock must not name.
  dir.write("data/catalog.lck", "1 x\n");
  ASSERT_EQ(::chmod(dir.file("data/catalog.dat").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.file("data/catalog.lck").c_str(), 0644), 0);
  RunningProgram first(dir, "catalog", {.stubsFound = false, .workingFolder = "data", .unprivileged = true});
  ASSERT_TRUE(first.waitForWait(1));
  first.type("A");
  ASSERT_TRUE(first.waitForWait(2));

  const int forged = ::open(dir.file("data/catalog.lck").c_str(), O_RDONLY);
  ASSERT_GE(forged, 3);
  const RunResult second = runProgram(dir, "catalog",
                                      {.keys = "ASECOND\rT\rP\r1\r2000\r",
                                       .environment = {{"KIV_FOLDER_LOCK", std::to_string(forged)}},
                                       .stubsFound = false,
                                       .workingFolder = "data"});
  ::close(forged);
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.standardError, "catalog: the catalogue in this folder is in use by another process\n");

  first.type("FIRST\rT\rP\r1\r2000\r");
  first.finish();
  EXPECT_EQ(dir.read("data/catalog.dat"), kCatalogue + kFirst + "\r\n");
  EXPECT_EQ(dir.read("data/catalog.lck"), "1 x\n");
}

TEST(OneChainPerFolder, ALockHandedInByHandNamesItsHolderFromThenOn) {
  // The note of a holder long gone, and a descriptor of the lock file named as if a chain had
  // handed it down: the program that keeps the lock through it writes its own note.
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  dir.write("catalog.lck", "1 gone\n");
  const int byHand = ::open(dir.file("catalog.lck").c_str(), O_RDWR);
  ASSERT_GE(byHand, 3);
  RunningProgram holder(dir, "kiv-e", {.environment = {{"KIV_FOLDER_LOCK", std::to_string(byHand)}}});
  ::close(byHand);
  ASSERT_TRUE(holder.waitForWait(1));
  const RunResult second = runProgram(dir, "kiv-e");
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.standardError, inUseBy("kiv-e", holder.pid(), "kiv-e"));
}

TEST(OneChainPerFolder, TwoFoldersWhoseCataloguesLeadToOneFileAreOneSuiteAtATime) {
  // Folders a and b each hold catalog.dat as a link to one file in the folder shared.
  ScratchDirectory dir(false);
  for (const char* folder : {"a", "b", "shared"}) ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  dir.write("shared/catalog.dat", kCatalogue);
  for (const char* folder : {"a", "b"}) {
    ASSERT_EQ(::symlink(dir.file("shared/catalog.dat").c_str(), dir.file(std::string(folder) + "/catalog.dat").c_str()),
              0);
  }
  // Beside the file: what a killed run left, and a new version its writer still holds.
  dir.write("shared/catalog.dat~kiv-dead01", "HALF");
  dir.write("shared/catalog.dat~kiv-live01", "HALF");
  const int writer = ::open(dir.file("shared/catalog.dat~kiv-live01").c_str(), O_RDWR | O_CLOEXEC);
  struct flock held = {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &held), 0);

  RunningProgram inA(dir, "catalog", {.stubsFound = false, .workingFolder = "a"});
  ASSERT_TRUE(inA.waitForWait(1));
  inA.type("A");
  ASSERT_TRUE(inA.waitForWait(2));
  EXPECT_EQ(namesInFolder(dir.file("shared")),
            (std::vector<std::string>{"catalog.dat", "catalog.dat~kiv-live01", "catalog.lck"}));
  const RunOptions inB{.keys = "ASECOND\rT\rP\r1\r2000\r", .stubsFound = false, .workingFolder = "b"};
  const RunResult refused = runProgram(dir, "catalog", inB);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.standardError, "catalog: the catalogue that catalog.dat leads to, in " +
                                       std::filesystem::canonical(dir.file("shared")).string() +
                                       ", is in use by process " + std::to_string(inA.pid()) + " (catalog)\n");
  inA.type("FIRST\rT\rP\r1\r2000\r");
  inA.finish();
  // Once the first has gone the second comes in, and neither record is lost.
  const RunResult later = runProgram(dir, "catalog", inB);
  EXPECT_EQ(later.standardError, "catalog: no more keys\n");
  EXPECT_EQ(dir.read("shared/catalog.dat"), kCatalogue + kFirst + "\r\n" + kSecond + "\r\n");
  ::close(writer);
}

TEST(OneChainPerFolder, OfSeveralSpellingsOfALinkedCatalogueTheOneTheFilesTakeIsLockedWhereItLeads) {
  // The files take the first spelling in byte order, CATALOG.DAT; the others lead elsewhere.
  ScratchDirectory dir(false);
  for (const char* folder : {"a", "shared", "other"}) ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  dir.write("shared/catalog.dat", kCatalogue);
  dir.write("other/catalog.dat", kCatalogue);
  ASSERT_EQ(::symlink(dir.file("shared/catalog.dat").c_str(), dir.file("a/CATALOG.DAT").c_str()), 0);
  for (const char* spelling : {"a/Catalog.dat", "a/catalog.DAT", "a/cATALOG.dAT"}) {
    ASSERT_EQ(::symlink(dir.file("other/catalog.dat").c_str(), dir.file(spelling).c_str()), 0);
  }
  RunningProgram inA(dir, "catalog", {.stubsFound = false, .workingFolder = "a"});
  ASSERT_TRUE(inA.waitForWait(1));
  EXPECT_EQ(namesInFolder(dir.file("shared")), (std::vector<std::string>{"catalog.dat", "catalog.lck"}));
  EXPECT_EQ(namesInFolder(dir.file("other")), (std::vector<std::string>{"catalog.dat"}));
  inA.finish();
}

// The files the process has open, by the paths they were opened at.
std::vector<std::string> openFiles(pid_t pid) {
  std::vector<std::string> paths;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ignored);
    if (!target.empty()) paths.push_back(target.string());
  }
  return paths;
}

// Waits up to ten seconds until the process stands stopped.
bool waitUntilStopped(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(RecordEditorAdd, ACatalogueReplacedWhileTheRecordIsAddedStaysAndTheEditorSaysNothingWasSaved) {
  // Where the folder keeps no locks a second suite may save while the editor copies the catalogue
  // for its new record: the copy must not then take the place of what the other saved. The editor
  // is stopped while it still reads the catalogue, which is then replaced, as a save replaces it.
  std::string large;
  for (int i = 0; i < 100000; ++i) large += kFirst + "\r\n";
  const std::string other = kCatalogue + kSecond + "\r\n";
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", large);
    RunningProgram editor(dir, "catalog", {.keys = "ANEW\rT\rP\r1\r2000\r", .stubsFound = false});
    const std::string catalogue = dir.file("catalog.dat");
    const auto reading = [&] {
      const std::vector<std::string> open = openFiles(editor.pid());
      const bool reader = std::find(open.begin(), open.end(), catalogue) != open.end();
      const bool fresh = std::any_of(open.begin(), open.end(),
                                     [&](const std::string& path) { return path.rfind(catalogue + "~kiv-", 0) == 0; });
      return reader && fresh;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ignored;
    while (!reading() && std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::file_size(catalogue, ignored) != large.size()) break;  // the save is over
    }
    ::kill(editor.pid(), SIGSTOP);
    ASSERT_TRUE(waitUntilStopped(editor.pid()));
    caught = reading();
    if (caught) {
      dir.write("catalog.dat.other", other);
      ASSERT_EQ(::rename(dir.file("catalog.dat.other").c_str(), catalogue.c_str()), 0);
    }
    ::kill(editor.pid(), SIGCONT);
    if (!caught) continue;
    // The pop-up waits for a key when the keys run out.
    const RunResult ended = editor.finish();
    EXPECT_EQ(ended.standardError, "catalog: no more keys\n");
    const ScreenFile popup = loadScreen(dir);
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += popup.row(row) + "\n";
    EXPECT_NE(shown.find("THE RECORD WAS CHANGED MEANWHILE"), std::string::npos) << shown;
    EXPECT_EQ(dir.read("catalog.dat"), other);
    EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"catalog.dat", "catalog.lck", "screen.txt"}));
  }
  EXPECT_TRUE(caught) << "the editor was never caught while it read the catalogue";
}

// The catalogue's last look comes once the new version is on the disk, just before its rename. A
// line another appends to a catalogue of a million records once the editor's new version stands
// whole (the editor is in its sync then, or right after it: it is stopped for the moment) is
// kept, and the editor says that nothing was saved.
// A line appended to a large catalogue while a change's new version goes to the disk: the change
// looks at the catalogue once more right before its rename, so the line is kept and the change is
// not made. For an added record, and for the undo of one.
TEST(RecordEditorAdd, ALineAppendedWhileTheNewVersionGoesToTheDiskIsKeptAndNothingIsSaved) {
  std::string large;
  large.reserve(1000000 * (kFirst.size() + 2));
  for (int i = 0; i < 1000000; ++i) large.append(kFirst).append("\r\n");
  const std::string added = catalogueRecord("NEW", "T", "P", "JANUARY..", "2000") + "\r\n";
  const std::string appended = kSecond + "\r\n";
  const struct {
    const char* label;
    bool undoing;         // the change is the undo of an added record
    std::string keys;
    std::string said;     // on the screen when the change was refused
  } cases[] = {
      {"a record added", false, "ANEW\rT\rP\r1\r2000\r", "THE RECORD WAS CHANGED MEANWHILE"},
      {"the undo of an added record", true, "UY", "catalog.dat CHANGED SINCE"},
  };
  for (const auto& c : cases) {
    const std::string before = c.undoing ? large + added : large;
    const std::size_t newSize = c.undoing ? large.size() : large.size() + added.size();
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      ScratchDirectory dir(false);
      dir.write("catalog.dat", large);
      if (c.undoing) {
        runProgram(dir, "catalog", {.keys = "ANEW\rT\rP\r1\r2000\r", .stubsFound = false});
        ASSERT_EQ(dir.read("catalog.dat"), before) << c.label;
      }
      RunningProgram editor(dir, "catalog", {.keys = c.keys, .stubsFound = false});
      const auto whole = [&] {
        for (const std::string& name : temporaryFiles(dir.path())) {
          std::error_code ignored;
          if (name.starts_with("catalog.dat") && std::filesystem::file_size(dir.file(name), ignored) == newSize) {
            return true;
          }
        }
        return false;
      };
      const auto saved = [&] {
        std::error_code ignored;
        return std::filesystem::file_size(dir.file("catalog.dat"), ignored) != before.size();
      };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!whole() && !saved() && std::chrono::steady_clock::now() < deadline) {
      }
      ::kill(editor.pid(), SIGSTOP);
      ASSERT_TRUE(waitUntilStopped(editor.pid()));
      caught = whole();
      if (caught) {
        const int catalogue = ::open(dir.file("catalog.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(catalogue, 0);
        ASSERT_EQ(::write(catalogue, appended.data(), appended.size()), static_cast<ssize_t>(appended.size()));
        ::close(catalogue);
      }
      ::kill(editor.pid(), SIGCONT);
      if (!caught) continue;
      // The refusal waits for a key when the keys run out.
      const RunResult ended = editor.finish();
      EXPECT_EQ(ended.standardError, "catalog: no more keys\n") << c.label;
      const ScreenFile popup = loadScreen(dir);
      std::string shown;
      for (int row = 1; row <= 25; ++row) shown += popup.row(row) + "\n";
      EXPECT_NE(shown.find(c.said), std::string::npos) << c.label << "\n" << shown;
      const std::string now = readWholeFile(dir.file("catalog.dat"));
      EXPECT_TRUE(now.size() == before.size() + appended.size() && now.compare(0, before.size(), before) == 0 &&
                  now.ends_with(appended))
          << c.label << ": the appended line was lost";
      EXPECT_TRUE(temporaryFiles(dir.path()).empty()) << c.label;
    }
    EXPECT_TRUE(caught) << c.label << ": the editor was never caught with its new version whole";
  }
}

}  // namespace
}  // namespace kiv::testing
