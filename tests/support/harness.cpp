/*
 * Runs the suite's programs as child processes in a scratch directory, types keys into them,
 * gathers what they print, and reads, writes and compares the text form of their screens.
 * startProgram builds the environment and pipes and forks; runProgram then sees a run through to
 * its end, while RunningProgram lets a test act in the middle of one. In both, threads drain the
 * output pipes while waitForEnd watches the process. The child and the test meet in screen.txt:
 * its count of waits tells the test when the next keys are due.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kiv::testing {
namespace {

// Expects well-formed UTF-8. The first byte gives the length and the top bits, and each following
// byte adds six: E2 94 80 has length 3 and starts as 2, becomes 0x94 and ends as 0x2500.
std::u32string decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // The check against the size keeps a character cut off at the end of the string from being
    // read beyond it.
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k) {
      v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out.push_back(v);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Writes the bytes until they are all out or the descriptor takes no more.
void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of the bytes, so the rest is offered again. Once startProgram has
    // set SIGPIPE to be ignored, writing to a program that has ended gives -1 here and leaves the
    // loop instead of killing the test process.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Reads to end of file or the first error. On a pipe the end comes only when the last copy of its
// write end is closed, in whichever process holds it.
std::string readFd(int fd) {
  std::string out;
  char block[4096];
  ssize_t n;
  while ((n = ::read(fd, block, sizeof block)) > 0) out.append(block, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::string binDirectory() { return KIV_BIN_DIR; }

// AddressSanitizer refuses to start a program when another library is loaded ahead of its runtime,
// which a preloaded one is; the second variable turns that check off. With errnoValue 0 the lock
// variable is left out altogether.
std::vector<std::pair<std::string, std::string>> keepingNoLocks(int errnoValue) {
  std::vector<std::pair<std::string, std::string>> environment = {{"LD_PRELOAD", KIV_NO_LOCKS_LIBRARY},
                                                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  if (errnoValue != 0) environment.emplace_back("KIV_TEST_LOCK_ERRNO", std::to_string(errnoValue));
  return environment;
}

// A file that cannot be opened gives the same empty text as an empty file, so a test that must
// tell them apart has to check for the file itself.
std::string readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text = readFd(fd);
  ::close(fd);
  return text;
}

// The iterator gives names in no fixed order; sorting lets a test compare the list directly. A
// folder that cannot be opened throws.
std::vector<std::string> namesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : namesInFolder(folder)) {
    if (name.find("~kiv-") != std::string::npos) found.push_back(name);
  }
  return found;
}

bool waitForTemporaryFile(const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (temporaryFiles(folder).empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A temporary file may exist only for a moment, so the pause between looks is kept very short.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Only standard output is gathered; the exit status is dropped, and a command that cannot be
// started gives empty text.
std::string commandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  text = readFd(::fileno(pipe));
  ::pclose(pipe);
  return text;
}

std::u32string decodeUtf8Text(const std::string& text) { return decode(text); }

// The reverse of decode for characters up to U+FFFF, which need at most three bytes: 0x2500 gives
// E2 94 80.
std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// The suite's programs where the user nobody can reach them. The build folder may lie in a
// folder that only its owner may enter (a clone under a home folder of mode 0700, or mktemp -d),
// so a program run as that user is run from a folder of its own under the temporary folder,
// made once per test process and removed at its end; the chain finds the programs it starts
// beside the one running.
class ProgramsForAnyone {
 public:
  ProgramsForAnyone() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-programs-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, which is why it gets the string's
    // own buffer. It makes the folder with mode 0700, so the mode has to be widened below before
    // another user can enter.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    ::chmod(folder_.c_str(), 0755);
    for (const char* program : kSuitePrograms) {
      const std::string from = binDirectory() + "/" + program;
      const std::string to = folder_ + "/" + program;
      // A hard link costs nothing where the build lies on the same file system; else a copy.
      std::error_code linkFailed;
      std::filesystem::create_hard_link(from, to, linkFailed);
      // Unlike the link, the copy throws when it fails, so a program missing from the build folder
      // stops the run here.
      if (linkFailed) std::filesystem::copy_file(from, to);
    }
  }
  ~ProgramsForAnyone() {
    // The form with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

const std::string& folderAnyoneReaches() {
  // Made on the first call and removed when the test process exits normally. A forked child leaves
  // by execve or _exit, which skip the destructor, so it cannot delete the folder under its
  // parent.
  static const ProgramsForAnyone programs;
  return programs.folder();
}

// Starts the program in the directory as runProgram describes; its standard input, output and
// error are the pipe ends left in `keys`, `output` and `error`.
pid_t startProgram(const ScratchDirectory& directory, const std::string& program, const RunOptions& options, int& keys,
                   int& outputFd, int& errorFd) {
  ::signal(SIGPIPE, SIG_IGN);
  // The environment is built from nothing rather than inherited, so variables set in the tester's
  // shell do not change a run.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  if (options.scripted) environment.push_back("KIV_SCREEN_FILE=" + directory.file("screen.txt"));
  if (options.stubsFound) environment.push_back("KIV_PROGRAM_PATH=" + directory.path());
  // The user nobody gets the directory as its own: a folder that all may write to is one the
  // programs do not look for programs in.
  if (options.unprivileged && ::geteuid() == 0) {
    [[maybe_unused]] const int owned = ::chown(directory.path().c_str(), 65534, 65534);
  }
  if (options.keepHistory) {
    const std::string history = directory.file("history");
    ::mkdir(history.c_str(), 0777);
    ::chmod(history.c_str(), 0777);
    environment.push_back("KIV_SCREEN_HISTORY=" + history);
  }
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  // A port on its default asks the print service for its default queue: unless the test starts a
  // print server of its own, none answers, so that no printout of a test reaches the machine's.
  const bool serverGiven = std::any_of(options.environment.begin(), options.environment.end(),
                                       [](const auto& variable) { return variable.first == "CUPS_SERVER"; });
  if (!serverGiven) environment.push_back("CUPS_SERVER=" + directory.file("no-print-service"));
  // execve wants arrays of pointers ending in null. These point into the strings of `environment`,
  // so nothing may be added to that vector from here on.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Only root can change to another user; in a run by anyone else both options are passed over and
  // the program runs as the tester.
  const bool asAnotherUser = (options.unprivileged || options.user) && ::geteuid() == 0;
  // A folder named by the test comes first, then the folder open to others, then the build folder.
  const std::string& programs = !options.programFolder.empty() ? options.programFolder
                                : asAnotherUser                ? folderAnyoneReaches()
                                                               : binDirectory();
  std::string path = programs + "/" + program;
  // The copy stands in a folder of its own, with none of the suite's other programs beside it.
  // Overwriting lets a test run the same program this way more than once.
  if (options.runCopy) {
    const std::string folder = directory.file("copy-of-" + program);
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(path, folder + "/" + program, std::filesystem::copy_options::overwrite_existing);
    path = folder + "/" + program;
  }

  // The program sees its bare name as argv[0], whichever folder it is run from.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int input[2], output[2], error[2];
  // Close-on-exec keeps spare pipe ends out of this program and of others started meanwhile; a
  // stray write end would keep a reader waiting after the program has ended. dup2 clears the flag
  // on the copies 0, 1 and 2, so those stay open.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // A session of its own, so that a test may stop the program for a moment (SIGSTOP) without
    // the kernel's SIGHUP to a stopped member of a group that becomes orphaned meanwhile.
    ::setsid();
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::dup2(error[1], 2);
    const std::string working =
        options.workingFolder.empty() ? directory.path() : directory.file(options.workingFolder);
    // The statuses follow the shell's custom: 126 when the child cannot be set up, 127 when the
    // program cannot be executed. _exit is used so that the parent's exit handlers and buffered
    // output are not run a second time in the child.
    if (::chdir(working.c_str()) != 0) ::_exit(126);
    if (asAnotherUser) {
      constexpr uid_t kNobody = 65534;
      const uid_t uid = options.user ? options.user->first : kNobody;
      const gid_t gid = options.user ? options.user->second : kNobody;
      // The order matters: after setuid the process no longer has the right to change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    }
    if (options.umask) ::umask(*options.umask);
    // The programs must stand a file-size limit on their own: the signal it raises reaches them
    // with its default action (ending the process), as from a shell.
    ::signal(SIGXFSZ, SIG_DFL);
    // With liftableLimit the hard limit is left unlimited and the program may raise its soft limit
    // again; otherwise both are the same and an ordinary user cannot get past it.
    if (options.fileSizeLimit) {
      const auto soft = static_cast<rlim_t>(*options.fileSizeLimit);
      struct rlimit limit {
        soft, options.liftableLimit ? RLIM_INFINITY : soft
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(error[1]);
  // The caller now owns these three ends and must close them. The child's ends are closed just
  // above, since an output end still open here would keep the readers from ever seeing end of
  // file.
  keys = input[1];
  outputFd = output[0];
  errorFd = error[0];
  return child;
}

// Waits up to a minute for the program to end, then kills it; the status, or 128 + signal.
int waitForEnd(pid_t child, std::string& standardError) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    // Asks without blocking, so that the deadline can be checked between looks.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      standardError += "\n[the program did not end within a minute and was killed]";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A program that returns 3 gives 3; one ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult runProgram(const ScratchDirectory& directory, const std::string& program, const RunOptions& options) {
  int input = -1, output = -1, error = -1;
  const pid_t child = startProgram(directory, program, options, input, output, error);
  // Keys go in from a thread of their own, so that a program that stops reading cannot block us.
  std::thread feeder([fd = input, keys = options.keys, answers = options.answers, &directory] {
    // The plain keys go in at once, then each answer once the screen file shows its wait. An
    // answer is typed even when its wait did not come in time. Closing the pipe afterwards gives
    // the program end of input.
    writeAll(fd, keys);
    for (const auto& [wait, answer] : answers) {
      waitForScreenWait(directory, wait);
      writeAll(fd, answer);
    }
    ::close(fd);
  });
  RunResult result;
  // Both outputs are read at the same time: a program that fills one pipe while only the other is
  // being read would block for good.
  std::thread errorReader([&] { result.standardError = readFd(error); });
  std::thread outputReader([&] { result.standardOutput = readFd(output); });
  // Kept apart from result.standardError because errorReader writes that string until it is
  // joined; the note is added after the joins.
  std::string late;
  const int status = waitForEnd(child, late);
  // If the program ended before all its waits came, this join lasts until the feeder's remaining
  // waits have run out.
  feeder.join();
  errorReader.join();
  outputReader.join();
  ::close(output);
  ::close(error);
  result.standardError += late;
  result.exitStatus = status;
  return result;
}

RunningProgram::RunningProgram(const ScratchDirectory& directory, const std::string& program, const RunOptions& options)
    : directory_(directory) {
  pid_ = startProgram(directory, program, options, keys_, output_, error_);
  // The readers start before any key is typed, so output caused by the keys cannot fill a pipe.
  // They write into result_ through `this`, so the object must stay in place and result_ is
  // complete only after finish.
  readers_.emplace_back([this] { result_.standardError = readFd(error_); });
  readers_.emplace_back([this] { result_.standardOutput = readFd(output_); });
  // Typed from the calling thread, unlike in runProgram, so more keys than the pipe holds block
  // until the program reads. options.answers is not used here; typeAtEachWait serves instead.
  type(options.keys);
}

RunningProgram::~RunningProgram() {
  // A positive pid_ means that finish has not been called. The kill spares the minute's grace, and
  // finish must still run to join the readers, since destroying a joinable std::thread ends the
  // whole process.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

void RunningProgram::type(const std::string& keys) {
  // After finish the descriptor is -1 and typing does nothing.
  if (keys_ >= 0) writeAll(keys_, keys);
}

bool RunningProgram::typeAtEachWait(const std::vector<std::string>& keys) {
  bool allCame = true;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Waits are numbered from 1, so keys[0] goes in at wait 1. The call stands before && so that
    // each wait is still awaited after one has failed, and the keys are typed either way.
    allCame = waitForWait(static_cast<long>(i) + 1) && allCame;
    type(keys[i]);
  }
  return allCame;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool waitForScreenWait(const ScratchDirectory& directory, long wait, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      // At least, not exactly: the program may pass several waits between two looks. Only a run
      // that keeps its screen in screen.txt can satisfy this; any other runs to the limit.
      if (directory.exists("screen.txt") && loadScreen(directory).waits >= wait) return true;
    } catch (const std::exception&) {
      // The program is writing the file just now.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

RunResult RunningProgram::finish() {
  // Closing the keys first gives the program end of input, which one that reads until then needs
  // in order to end.
  if (keys_ >= 0) ::close(keys_);
  keys_ = -1;
  std::string late;
  if (pid_ > 0) result_.exitStatus = waitForEnd(pid_, late);
  pid_ = -1;
  // The descriptors are closed only after the joins, because the readers still use them.
  // Everything is reset on the way, so a second call waits for nothing and returns the stored
  // result.
  for (std::thread& reader : readers_) reader.join();
  readers_.clear();
  if (output_ >= 0) ::close(output_);
  if (error_ >= 0) ::close(error_);
  output_ = error_ = -1;
  result_.standardError += late;
  return result_;
}

void writeStub(const ScratchDirectory& directory, const std::string& name) {
  // Each start adds a line to started.log in the folder where the stub is run, so the log shows
  // which stubs ran and in what order.
  directory.write(name, "#!/bin/sh\necho " + name + " >> started.log\n");
  ::chmod(directory.file(name).c_str(), 0755);
}

// Row and column count from 1. The length counts characters, not bytes, since the rows are held
// decoded, and a stretch past the end of the row is cut short.
std::string ScreenFile::textAt(int row, int column, int length) const {
  return utf8(text[row - 1].substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length)));
}

// Gives "fore/back" when the whole stretch has one pair of colours, "mixed" when it has not, and
// an empty string for length 0. In the file each colour is a hex digit, and bit 8 of the
// background means blinking: foreground e with background 9 gives "30/1".
std::string ScreenFile::coloursAt(int row, int column, int length) const {
  std::string result;
  for (int c = column; c < column + length; ++c) {
    const int fore = std::stoi(std::string(1, foregroundAt(row, c)), nullptr, 16);
    const int back = std::stoi(std::string(1, backgroundAt(row, c)), nullptr, 16);
    // In the modules' own terms: a blinking foreground counts 16 more.
    const std::string here = std::to_string(fore + ((back & 8) != 0 ? 16 : 0)) + "/" + std::to_string(back & 7);
    if (result.empty()) {
      result = here;
    } else if (result != here) {
      return "mixed";
    }
  }
  return result;
}

// Takes colours in the terms coloursAt gives back: fore 30 and back 1 are stored as e and 9.
void ScreenFile::put(int row, int column, const std::string& glyphText, int fore, int back) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::u32string glyphs = decode(glyphText);
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const std::size_t c = static_cast<std::size_t>(column - 1) + k;
    // Text that runs past column 80 is dropped, not carried on to the next row.
    if (c >= 80) break;
    text[static_cast<std::size_t>(row - 1)][c] = glyphs[k];
    foregrounds[static_cast<std::size_t>(row - 1)][c] = kHex[fore & 15];
    backgrounds[static_cast<std::size_t>(row - 1)][c] = kHex[(back & 7) | (fore >= 16 ? 8 : 0)];
  }
}

ScreenFile blankScreen() {
  ScreenFile screen;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.cursorShown = true;
  screen.foreground = 7;
  screen.background = 0;
  // The three grids run in parallel, a character and two hex digits for each cell, and must keep
  // the same 25 by 80 shape.
  screen.text.assign(25, std::u32string(80, U' '));
  screen.foregrounds.assign(25, std::string(80, '7'));
  screen.backgrounds.assign(25, std::string(80, '0'));
  return screen;
}

// parseScreen reads these lines by position, so a change of order or label here needs the same
// change there. A blank screen gives "cursor 1 1 shown" and then "colours 7 0".
std::string formatScreen(const ScreenFile& screen) {
  std::string out = "KIV-SCREEN 1\ncursor " + std::to_string(screen.cursorRow) + " " +
                    std::to_string(screen.cursorColumn) + (screen.cursorShown ? " shown\n" : " hidden\n") + "colours " +
                    std::to_string(screen.foreground) + " " + std::to_string(screen.background) + "\nbeeps " +
                    std::to_string(screen.beeps) + "\nwaits " + std::to_string(screen.waits) + "\ntext\n";
  for (const std::u32string& row : screen.text) out += utf8(row) + "\n";
  out += "foreground\n";
  for (const std::string& row : screen.foregrounds) out += row + "\n";
  out += "background\n";
  for (const std::string& row : screen.backgrounds) out += row + "\n";
  return out;
}

void saveScreen(const ScratchDirectory& directory, const ScreenFile& screen, const std::string& name) {
  directory.write(name, formatScreen(screen));
}

// Gives an empty string when the screens agree. Cells are reached by index without a check, so
// both screens must be full size.
std::string differences(const ScreenFile& expected, const ScreenFile& actual) {
  std::string out;
  int shown = 0;
  for (std::size_t r = 0; r < 25; ++r) {
    for (std::size_t c = 0; c < 80; ++c) {
      if (expected.text[r][c] != actual.text[r][c] || expected.foregrounds[r][c] != actual.foregrounds[r][c] ||
          expected.backgrounds[r][c] != actual.backgrounds[r][c]) {
        // Each differing cell is counted, but only the first 20 are written out: with 23 the text
        // ends in "and 3 more".
        if (shown++ < 20) {
          out += "(" + std::to_string(r + 1) + "," + std::to_string(c + 1) + ": expected '" +
                 utf8(std::u32string(1, expected.text[r][c])) + "' " + expected.foregrounds[r][c] + "/" +
                 expected.backgrounds[r][c] + ", got '" + utf8(std::u32string(1, actual.text[r][c])) + "' " +
                 actual.foregrounds[r][c] + "/" + actual.backgrounds[r][c] + ") ";
        }
      }
    }
  }
  if (shown > 20) out += "and " + std::to_string(shown - 20) + " more";
  return out;
}

ScreenFile parseScreen(const std::string& text) {
  std::istringstream in(text);
  std::string line, word;
  ScreenFile screen;
  // Throws when a fixed line is missing, as in a file only partly written; waitForScreenWait
  // relies on the exception to look again.
  auto expect = [&](const std::string& wanted) {
    if (!std::getline(in, line) || line != wanted) throw std::runtime_error("screen file: expected " + wanted);
  };
  expect("KIV-SCREEN 1");
  std::string shown;
  std::getline(in, line);
  std::istringstream(line) >> word >> screen.cursorRow >> screen.cursorColumn >> shown;
  screen.cursorShown = shown == "shown";
  std::getline(in, line);
  std::istringstream(line) >> word >> screen.foreground >> screen.background;
  std::getline(in, line);
  std::istringstream(line) >> word >> screen.beeps;
  std::getline(in, line);
  std::istringstream(line) >> word >> screen.waits;
  expect("text");
  for (int r = 0; r < 25; ++r) {
    std::getline(in, line);
    screen.text.push_back(decode(line));
    // The row is decoded before it is measured, because a character may take several bytes.
    if (screen.text.back().size() != 80) throw std::runtime_error("screen file: a text row is not 80 wide");
  }
  expect("foreground");
  for (int r = 0; r < 25; ++r) {
    std::getline(in, line);
    screen.foregrounds.push_back(line);
  }
  expect("background");
  for (int r = 0; r < 25; ++r) {
    std::getline(in, line);
    screen.backgrounds.push_back(line);
  }
  return screen;
}

ScreenFile loadScreen(const ScratchDirectory& directory, const std::string& name) {
  return parseScreen(directory.read(name));
}

ProgramRun runAndLoadScreen(const ScratchDirectory& directory, const std::string& program, const RunOptions& options) {
  ProgramRun run;
  run.result = runProgram(directory, program, options);
  // Loaded only after the program has ended, so this is the last screen it left; a screen file
  // that does not parse throws.
  run.screen = loadScreen(directory);
  return run;
}

ProgramRun runMenu(const ScratchDirectory& directory, const std::string& keys, std::optional<long> fileSizeLimit) {
  // The stub must be in place before the program starts. The G goes in after the caller's keys, so
  // those must leave the program where it will take it.
  writeStub(directory, "kiv-e");
  return runAndLoadScreen(directory, "catalog",
                          {.keys = keys + "G", .keepHistory = true, .fileSizeLimit = fileSizeLimit});
}

ScreenFile historyScreen(const ScratchDirectory& directory, int wait) {
  char name[32];
  // Wait 7 is kept in history/0007.screen; the files are there only for a run with keepHistory.
  std::snprintf(name, sizeof name, "history/%04d.screen", wait);
  return loadScreen(directory, name);
}

// The loop takes two hex digits at a time: `rest` is the text without them, the inner printf turns
// them into octal and the outer one prints that byte, so 4a becomes \112, a J. cat then adds what
// is still in standard input, so menu-keys.txt holds the keys in the order typed. cat ends only at
// end of input, so the test must close the keys.
void writeMenuStubKeepingKeys(const ScratchDirectory& directory) {
  // The keys the program before read ahead come first: KIV_TYPED_AHEAD, "<process id>:" and the hex
  // of the bytes, taken only when the process id is this one's (exec keeps it: the shell running
  // this stub is the process that the program before was).
  directory.write("catalog",
                  "#!/bin/sh\necho catalog >> started.log\n"
                  "{ case \"$KIV_TYPED_AHEAD\" in \"$$:\"*)\n"
                  "    hex=${KIV_TYPED_AHEAD#*:}\n"
                  "    while [ -n \"$hex\" ]; do\n"
                  "      rest=${hex#??}; printf \"\\\\$(printf %03o 0x${hex%\"$rest\"})\"; hex=$rest\n"
                  "    done ;;\n"
                  "  esac\n"
                  "  cat; } > menu-keys.txt\n");
  ::chmod(directory.file("catalog").c_str(), 0755);
}

}  // namespace kiv::testing
