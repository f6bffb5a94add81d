#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kiv {
namespace {

// Reads what the child writes to the terminal, so its output never stalls, until the child has
// ended; its status then, or the one given when the terminal closes first.
int drainUntilEnded(int master, pid_t child, int status) {
  for (;;) {
    char drain[4096];
    struct pollfd wait{master, POLLIN, 0};
    if (::poll(&wait, 1, 50) > 0 && ::read(master, drain, sizeof drain) < 0) return status;
    if (::waitpid(child, &status, WNOHANG) == child) return status;
  }
}

void expectSettingsAsBefore(int slave, const struct termios& before) {
  struct termios after;
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// A signal that ends the program while the terminal is being put back (the restore's write
// waiting for a slow terminal) must not cut the restore short: the shell gets its settings back
// all the same.
TEST(TerminalSession, AnEndingSignalDuringTheRestoreLeavesTheTerminalRestored) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before;
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("KIV_TERMINAL_SETTINGS");
    TerminalSession session;
    // The terminal takes no output (as a slow line, or a terminal stopped by its user) until
    // the signal has been sent.
    ::tcflow(1, TCOOFF);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    session.restore();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // The child is now in the restore, waiting to write.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGTERM);
  ::tcflow(slave, TCOON);
  // Let the terminal's output flow until the child has ended.
  const int status = drainUntilEnded(master, child, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  expectSettingsAsBefore(slave, before);
  ::close(master);
  ::close(slave);
}

// A stop (Ctrl-Z) that reaches a program once it has put the terminal back, on its way out, leaves
// the terminal back when the program is continued, however the program then ends.
TEST(TerminalSession, AStopAfterTheRestoreLeavesTheTerminalRestoredWhenContinued) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before;
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // A group of its own whose parent is in the same session is never orphaned, so the stop
    // takes effect even when the tests run detached from any shell (the kernel discards a
    // terminal stop sent to an orphaned group).
    ::setpgid(0, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("KIV_TERMINAL_SETTINGS");
    TerminalSession session;
    session.restore();
    ::raise(SIGTSTP);
    // The last instants of the program: nothing restores the terminal again.
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  ::kill(child, SIGCONT);
  status = drainUntilEnded(master, child, status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expectSettingsAsBefore(slave, before);
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace kiv
