// What one program of a chain receives from the program before it and hands to the next, all
// in one place. The chain is one program exec'ing the next; besides the files of the data
// folder, only these pass from one to the next, each through a variable of the environment:
//
//   KIV_TERMINAL_SETTINGS  the terminal's settings as the chain found them, with the device and
//                          inode of the terminal they belong to; the last program of the chain
//                          puts them back (terminal.cpp). "<process id>:" and hex of the bytes.
//   KIV_TERMINAL_SCREEN    the screen model, cells, cursor and colours: the descriptor of a
//                          memory file open across exec (terminal_shared_screen.cpp).
//   KIV_FOLDER_LOCK        the descriptor that holds the lock of the data folder's catalog.lck,
//                          and after a comma that of the catalog.lck beside the file a linked
//                          catalog.dat leads to; kept open only across the exec that starts the
//                          next program of the suite, so no print command holds them
//                          (folder_lock.cpp).
//   KIV_TYPED_AHEAD        the bytes read past the program's own keys, a key looked at while
//                          printing (an arrow, a UTF-8 letter) whole: "<process id>:" and the
//                          hex of the bytes (key_decoder.cpp).
//   KIV_MENU_NOTICE        what the menu's prompt is to say (a printout stopped, or what it
//                          printed, where and how much): "<process id>:words-" and the hex of the
//                          words (common/menu_notice.h).
//
// Each is read and checked on arrival: a value that is stale, malformed or foreign (another
// terminal's settings, a number that names no such file, a process id that is not this one's)
// counts as nothing handed down, never as a failure, and the program starts that part afresh.
// The process id binds a value to the chain: exec keeps it, so every program of one chain has
// the same, and a value left in a shell's environment or by another chain is never taken. A program hands each on by
// setting its variable before it starts the next one; execHandingOn does the exec.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_notice.h"

namespace kiv {

inline constexpr const char* kTerminalSettingsVariable = "KIV_TERMINAL_SETTINGS";
inline constexpr const char* kTerminalScreenVariable = "KIV_TERMINAL_SCREEN";
inline constexpr const char* kFolderLockVariable = "KIV_FOLDER_LOCK";
inline constexpr const char* kTypedAheadVariable = "KIV_TYPED_AHEAD";
inline constexpr const char* kMenuNoticeVariable = "KIV_MENU_NOTICE";

// Terminal settings a shell can be left with: lines edited and echoed, Ctrl-C an interrupt,
// output processed, characters received.
bool saneTerminalSettings(const struct termios& settings);
// Whether the program before left anything in KIV_TERMINAL_SETTINGS, usable or not.
bool terminalSettingsOffered();
// The settings handed down, when they are this chain's, those of the terminal on standard input,
// sane, and their control characters (Ctrl-C, Ctrl-D, ...) the terminal's own still: the chain
// changes none, so any other settings were made up, and putting them back at the end would
// leave the shell without its interrupt key.
std::optional<struct termios> receiveTerminalSettings();
// Names the settings, as those of the terminal on standard input, for every program after this
// one; nothing is named when that terminal cannot be told (the variable is cleared then).
void handDownTerminalSettings(const struct termios& settings);

// The memory file of the screen handed down, when the number names an open plain file of the
// size given; -1 otherwise.
int receiveScreen(std::size_t size);
// Names the memory file (open across exec) for every program after this one.
void handDownScreen(int fd);

// The descriptor handed down that is open on the plain file at lockFile (not through a link); -1
// when none is. Whether it holds the lock is the lock's own question (folder_lock.cpp).
int receiveFolderLock(const std::string& lockFile);
// Names the descriptors that hold the locks for the next program, and keeps them open across the
// exec of execHandingOn only; the -1 among them are left out, and none hands no lock down.
void handDownFolderLocks(const std::vector<int>& fds);
inline void handDownFolderLock(int fd) { handDownFolderLocks({fd}); }

// The most bytes handed down as typed ahead: the longest key a terminal sends and a byte after it.
inline constexpr std::size_t kLongestTypedAhead = 64;
// The bytes in the variable (KIV_TYPED_AHEAD, or a test's own), in the order typed; empty when
// there are none. A value not for this process, or no such bytes, is cleared.
std::string receiveTypedAhead(const char* variable);
// Names the bytes for the next program, or clears the variable when there are none.
void handDownTypedAhead(const char* variable, std::string_view bytes);

// Names words of screen text (code page 437) as the menu's notice for the next program; cut to
// kMenuNoticeWidth characters, a control character shown as "?"; no words clear it.
void handDownMenuNotice(std::string_view words);
// The words of the notice handed down to this program, taken: the variable is removed, so no
// program after this one sees it. Empty when there is none, or when the value is not for this
// process or holds words that are no screen text of the width.
std::string receiveMenuNotice();

// Starts the next program of the chain in place of this one with everything handed on: the
// folder's lock stays open across this exec. Returns only when the exec failed (errno says
// why), the lock then closed on exec again.
void execHandingOn(const char* path, char* const argv[]);

}  // namespace kiv
