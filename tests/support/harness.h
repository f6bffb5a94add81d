// Runs the built programs as their user meets them: in a scratch working directory, with the
// scripted console, keys on standard input; then reads the screen file they left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_directory.h"

namespace kiv::testing {

// The folder of the built programs.
std::string binDirectory();

// The environment of a program whose file system keeps no locks: the stand-in for the locking
// call preloaded (every record lock fails with ENOLCK, or with the errno given), the sanitizers
// told that their runtime need not come first.
std::vector<std::pair<std::string, std::string>> keepingNoLocks(int errnoValue = 0);

struct RunOptions {
  std::string keys;
  std::vector<std::pair<std::string, std::string>> environment;
  bool keepHistory = false;            // KIV_SCREEN_HISTORY=<dir>/history
  std::optional<long> fileSizeLimit;   // RLIMIT_FSIZE in the child (SIGXFSZ left at its default)
  bool liftableLimit = false;          // that limit a soft one, which prlimit may lift meanwhile
  bool scripted = true;                // false: no KIV_SCREEN_FILE, as if started from a shell
  bool runCopy = false;                // run a copy of the program placed in a folder of its own
  bool stubsFound = true;              // KIV_PROGRAM_PATH=<dir>, so the stand-ins written there start
  std::string programFolder;           // where the program is, when not binDirectory()
  std::vector<std::string> arguments;  // after the program's name (the chain passes none)
  std::string workingFolder;           // a folder of the directory to work in (the screen stays above)
  bool unprivileged = false;           // as the user nobody when the tests run as root, so that
                                       // permissions hold (the directory is given to that user, the
                                       // programs run from a folder that user can reach)
  // As this user and group (tests running as root), with no other groups; the programs run from a
  // folder anyone can reach, and the test gives the folders to whom it means to.
  std::optional<std::pair<uid_t, gid_t>> user;
  std::optional<mode_t> umask;  // the umask of the program, when not the test's
  // Keys typed only once the screen file counts that key wait, after keys: a user answering what
  // the screen shows, not typing ahead (a printout looks at keys typed ahead).
  std::vector<std::pair<long, std::string>> answers;
};

// The menu's usual prompt on the hint line, which also names the keys outside the menu's box.
inline constexpr const char* kMenuPrompt = "PRESS THE KEY OF A MENU ENTRY : P PRINTERS : T CSV FILES : U UNDO";

struct RunResult {
  int exitStatus = -1;  // the status, or 128 + signal
  std::string standardOutput;
  std::string standardError;
};

// Runs the program (a name in binDirectory()) in the directory with KIV_SCREEN_FILE=screen.txt
// there and (unless stubsFound is false) KIV_PROGRAM_PATH naming the directory. The environment
// holds nothing else but PATH and the options' variables (no HOME, so no printer settings of the
// user's), and CUPS_SERVER names a socket in the directory where no print service answers unless
// the options name a server. Gives up after a
// minute so that a hang fails the test instead of the run.
RunResult runProgram(const ScratchDirectory& directory, const std::string& program, const RunOptions& options = {});

// Waits up to the limit until the directory's screen file counts the wait-th key wait.
bool waitForScreenWait(const ScratchDirectory& directory, long wait,
                       std::chrono::seconds limit = std::chrono::seconds(10));

// Waits up to thirty seconds for the condition to hold.
bool waitUntil(const std::function<bool()>& condition);

// A program run as runProgram runs it, but left running while the test types its keys bit by bit,
// so that the test can change files between two key waits, or start a second program beside it.
class RunningProgram {
 public:
  RunningProgram(const ScratchDirectory& directory, const std::string& program, const RunOptions& options = {});
  // Kills the program if it is still running.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void type(const std::string& keys);
  // Waits up to the limit (ten seconds unless told) until the screen file counts the wait-th key
  // wait.
  bool waitForWait(long wait, std::chrono::seconds limit = std::chrono::seconds(10)) {
    return waitForScreenWait(directory_, wait, limit);
  }
  // Types each of the keys once the screen file counts the key wait before it (the first at wait
  // 1), as a user who reads each screen before answering. False when a screen did not come in
  // time; the keys are typed all the same, so that the program can end.
  bool typeAtEachWait(const std::vector<std::string>& keys);
  pid_t pid() const { return pid_; }
  // Ends the keys and waits up to a minute for the program to end.
  RunResult finish();

 private:
  const ScratchDirectory& directory_;
  pid_t pid_ = -1;
  int keys_ = -1;
  int output_ = -1;
  int error_ = -1;
  RunResult result_;
  std::vector<std::thread> readers_;
};

// A stand-in program in the directory: when started it appends its name to started.log.
void writeStub(const ScratchDirectory& directory, const std::string& name);

// The screen file, read independently of the programs' own code.
struct ScreenFile {
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorShown = false;
  int foreground = 0;
  int background = 0;
  long beeps = 0;
  long waits = 0;
  std::vector<std::u32string> text;      // 25 rows of 80 characters
  std::vector<std::string> foregrounds;  // 25 rows of 80 hex digits
  std::vector<std::string> backgrounds;

  // The characters from (row, column) on, as UTF-8.
  std::string textAt(int row, int column, int length) const;
  std::string row(int row) const { return textAt(row, 1, 80); }
  char foregroundAt(int row, int column) const { return foregrounds[row - 1][column - 1]; }
  char backgroundAt(int row, int column) const { return backgrounds[row - 1][column - 1]; }
  // The colours of a run of cells when they all share them, e.g. "0/6"; "mixed" otherwise.
  std::string coloursAt(int row, int column, int length) const;

  // Writes UTF-8 text into the cells from (row, column) in the colours as a module gives them
  // (a foreground of 16 or more blinks; only the low three bits of the background count).
  void put(int row, int column, const std::string& glyphText, int fore, int back);
  bool operator==(const ScreenFile&) const = default;
};

// A new screen: blanks, white on black, cursor 1 1 shown.
ScreenFile blankScreen();
std::string formatScreen(const ScreenFile& screen);
void saveScreen(const ScratchDirectory& directory, const ScreenFile& screen, const std::string& name = "screen.txt");
// The cells that differ, as "row,column" list; empty when the texts and colours agree.
std::string differences(const ScreenFile& expected, const ScreenFile& actual);

ScreenFile parseScreen(const std::string& text);
ScreenFile loadScreen(const ScratchDirectory& directory, const std::string& name = "screen.txt");

// A run of a program and the screen file it left.
struct ProgramRun {
  RunResult result;
  ScreenFile screen;
};

// Runs the program as runProgram does, then loads the screen file it left.
ProgramRun runAndLoadScreen(const ScratchDirectory& directory, const std::string& program,
                            const RunOptions& options = {});

// Runs the menu program with the keys, then G, keeping the screen history (under the file-size
// limit, if one is given); a stand-in kiv-e, which G starts, shows that the menu went on working.
ProgramRun runMenu(const ScratchDirectory& directory, const std::string& keys, std::optional<long> fileSizeLimit = {});

// The screen as it stood at the wait-th key wait (from 1) of a run with keepHistory.
ScreenFile historyScreen(const ScratchDirectory& directory, int wait);

// A stand-in menu program in the directory: when started it appends "catalog" to started.log and
// keeps the keys that no program before it took in menu-keys.txt, those handed down as read
// ahead (KIV_TYPED_AHEAD) first.
void writeMenuStubKeepingKeys(const ScratchDirectory& directory);

std::string utf8(const std::u32string& text);

// The whole file at the path ("" when it cannot be read).
std::string readWholeFile(const std::string& path);
// The names in the folder, in byte order.
std::vector<std::string> namesInFolder(const std::string& folder);
// The names of the temporary files of replacements in the folder ("<name>~kiv-..."), in byte
// order.
std::vector<std::string> temporaryFiles(const std::string& folder);
// Waits up to thirty seconds until the folder holds such a temporary file, looking every 200
// microseconds, as a save may be over in moments; false when none came.
bool waitForTemporaryFile(const std::string& folder);

// The menu program and the ten modules, every program the suite installs.
inline const char* const kSuitePrograms[] = {"catalog", "kiv-a", "kiv-b", "kiv-c", "kiv-d", "kiv-e",
                                             "kiv-f",   "kiv-g", "kiv-h", "kiv-i", "kiv-j"};
// What the shell command writes to standard output.
std::string commandOutput(const std::string& command);
std::u32string decodeUtf8Text(const std::string& text);

}  // namespace kiv::testing
