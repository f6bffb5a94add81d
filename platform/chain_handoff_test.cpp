#include "chain_handoff.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "scratch_directory.h"

namespace kiv {
namespace {

using kiv::testing::ScratchDirectory;

// A variable of the chain set for one check and cleared after it.
struct Variable {
  const char* name;
  Variable(const char* variable, const std::string& value) : name(variable) { ::setenv(name, value.c_str(), 1); }
  ~Variable() { ::unsetenv(name); }
};

// What a descriptor's number must name before it counts as the lock or the screen handed down;
// anything else is nothing handed down.
TEST(ChainHandoff, ADescriptorCountsOnlyWhenItNamesTheRightOpenFile) {
  ScratchDirectory dir;
  dir.write("catalog.lck", "");
  dir.write("other", "");
  const std::string lock = dir.file("catalog.lck");
  const int lockFd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  const int otherFd = ::open(dir.file("other").c_str(), O_RDWR | O_CLOEXEC);
  const int folderFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int closedFd = ::open(dir.file("other").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(lockFd >= 3 && otherFd >= 3 && folderFd >= 3 && closedFd >= 3);
  ::close(closedFd);
  const struct {
    std::string value;
    bool counts;
  } cases[] = {
      {std::to_string(lockFd), true},
      {"", false},
      {"lock", false},
      {std::to_string(lockFd) + "x", false},
      {"+" + std::to_string(lockFd), false},
      {" " + std::to_string(lockFd), false},
      {"2", false},  // standard error is never the lock
      {"-1", false},
      {"99999999999", false},
      {std::to_string(closedFd), false},
      {std::to_string(otherFd), false},
      {std::to_string(folderFd), false},
  };
  for (const auto& c : cases) {
    const Variable variable(kFolderLockVariable, c.value);
    EXPECT_EQ(receiveFolderLock(lock.c_str()), c.counts ? lockFd : -1) << "'" << c.value << "'";
  }
  // A lock file put in the place of the one the descriptor holds: the descriptor is stale.
  ASSERT_EQ(::rename(dir.file("other").c_str(), lock.c_str()), 0);
  {
    const Variable variable(kFolderLockVariable, std::to_string(lockFd));
    EXPECT_EQ(receiveFolderLock(lock.c_str()), -1);
  }
  // The screen: a plain file of exactly the size of the model.
  ASSERT_EQ(::ftruncate(lockFd, 4096), 0);
  for (const auto& [size, counts] : {std::pair{4096, true}, std::pair{4095, false}, std::pair{0, false}}) {
    const Variable variable(kTerminalScreenVariable, std::to_string(lockFd));
    EXPECT_EQ(receiveScreen(static_cast<std::size_t>(size)), counts ? lockFd : -1) << size;
  }
  {
    const Variable variable(kTerminalScreenVariable, std::to_string(folderFd));
    EXPECT_EQ(receiveScreen(4096), -1);
  }
  ::close(lockFd);
  ::close(otherFd);
  ::close(folderFd);
}

TEST(ChainHandoff, KeysReadAheadAreThisProcesssAndLowerCaseHexAndAnythingElseIsCleared) {
  constexpr const char* kVariable = "KIV_TEST_HANDOFF_TYPED_AHEAD";
  const std::string mine = std::to_string(::getpid()) + ":";
  const struct {
    std::string value;
    std::string bytes;  // empty: none
  } cases[] = {
      {mine + "1b", "\x1b"},
      {mine + "00", std::string(1, '\0')},
      {mine + "1b5b41", "\x1b[A"},
      {mine + "c3a9", "\xc3\xa9"},
      {mine + std::string(2 * kLongestTypedAhead, 'f'), std::string(kLongestTypedAhead, '\xff')},
      {mine + std::string(2 * kLongestTypedAhead + 2, 'f'), ""},
      {"1b", ""},  // the form of old, bound to no chain
      {std::to_string(::getpid() + 1) + ":1b", ""},
      {":1b", ""},
      {mine + "1B", ""},
      {mine + "1", ""},
      {mine + "123", ""},
      {mine, ""},
      {"", ""},
      {mine + "zz", ""},
  };
  for (const auto& c : cases) {
    ::setenv(kVariable, c.value.c_str(), 1);
    EXPECT_EQ(receiveTypedAhead(kVariable), c.bytes) << c.value;
    // A value that holds no keys is gone, so that it cannot reach a program further down the chain.
    EXPECT_EQ(std::getenv(kVariable) != nullptr, !c.bytes.empty()) << c.value;
  }
  handDownTypedAhead(kVariable, "\x1b[A");
  EXPECT_EQ(std::string(std::getenv(kVariable)), mine + "1b5b41");
  handDownTypedAhead(kVariable, "");
  EXPECT_EQ(std::getenv(kVariable), nullptr);
}

// The lock passes to the program the chain starts next, and to no other: a failed start leaves
// it closed on exec again.
TEST(ChainHandoff, TheLockStaysOpenAcrossTheExecOfTheNextProgramOnly) {
  ScratchDirectory dir;
  dir.write("catalog.lck", "");
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(dir.file("catalog.lck").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ::_exit(10);
    handDownFolderLock(fd);
    if (std::getenv(kFolderLockVariable) == nullptr || std::getenv(kFolderLockVariable) != std::to_string(fd)) {
      ::_exit(11);
    }
    char missing[] = "missing-program";
    char* const none[] = {missing, nullptr};
    execHandingOn(dir.file("missing-program").c_str(), none);
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ::_exit(12);
    const std::string check =
        "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && [ \"$KIV_FOLDER_LOCK\" = " + std::to_string(fd) + " ]";
    char sh[] = "sh";
    char dashC[] = "-c";
    char* const argv[] = {sh, dashC, const_cast<char*>(check.c_str()), nullptr};
    execHandingOn("/bin/sh", argv);
    ::_exit(13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The notice goes to the program that replaces this one (the same process) and is taken once.
TEST(MenuNotice, IsTakenOnceByTheProgramStartedNext) {
  ::unsetenv(kMenuNoticeVariable);
  EXPECT_EQ(receiveMenuNotice(), "");
  handDownMenuNotice(menuNoticeText(MenuNotice::kPrintoutStopped));
  EXPECT_EQ(receiveMenuNotice(), "THE PRINTOUT WAS STOPPED");
  EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr);
  EXPECT_EQ(receiveMenuNotice(), "");
  EXPECT_EQ(menuNoticeText(MenuNotice::kPrintoutStopped), "THE PRINTOUT WAS STOPPED");
  EXPECT_EQ(menuNoticeText(MenuNotice::kNone), "");
}

// Words of a printout arrive as they were handed down, code page 437 included, and no byte of
// them reaches the variable as it is: a name with a colon, a blank or an escape sequence in it
// cannot change what the notice is.
TEST(MenuNotice, WordsArriveWholeAndSafely) {
  const struct {
    const char* label;
    std::string words;
    std::string arrive;
  } cases[] = {
      {"plain", "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES",
       "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES"},
      {"code page 437", "PRODUCT TYPE LIST WENT TO COM1 = caf\x82.txt : 3 LINES",
       "PRODUCT TYPE LIST WENT TO COM1 = caf\x82.txt : 3 LINES"},
      {"a control character", "A\x1b[2JB", "A?[2JB"},
      {"a colon and the name of a known notice", "1:printout-stopped", "1:printout-stopped"},
      {"longer than the prompt line", std::string(80, 'W'), std::string(kMenuNoticeWidth, 'W')},
  };
  for (const auto& c : cases) {
    handDownMenuNotice(c.words);
    const char* value = std::getenv(kMenuNoticeVariable);
    ASSERT_NE(value, nullptr) << c.label;
    EXPECT_EQ(std::string(value).find_first_not_of("0123456789abcdefwords-:"), std::string::npos) << c.label;
    EXPECT_EQ(receiveMenuNotice(), c.arrive) << c.label;
    EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr) << c.label;
  }
  handDownMenuNotice(std::string_view{});
  EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr);
}

// A value this process was not given by the program before it (left in a shell's environment,
// set by hand, from another chain) tells nothing, and goes; so do words that are no screen text
// of the prompt line's width.
TEST(MenuNotice, AValueNotHandedDownHereIsNone) {
  const std::string pid = std::to_string(::getpid());
  const std::string values[] = {"printout-stopped",
                                std::to_string(::getpid() + 1) + ":printout-stopped",
                                std::to_string(::getpid() + 1) + ":words-41",
                                pid + ":something-else",
                                pid + ":printout-stopped ",
                                "",
                                pid + ":",
                                pid + ":words-",
                                pid + ":words-4",
                                pid + ":words-4G",
                                pid + ":words-410a42",
                                pid + ":words-" + std::string(2 * kMenuNoticeWidth + 2, '4')};
  for (const std::string& value : values) {
    ::setenv(kMenuNoticeVariable, value.c_str(), 1);
    EXPECT_EQ(receiveMenuNotice(), "") << value;
    EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr) << value;
  }
}

}  // namespace
}  // namespace kiv
