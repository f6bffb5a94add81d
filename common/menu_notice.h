// What a module tells the menu program it starts, for the menu's prompt: a notice from a fixed
// set, handed down the chain in the environment (KIV_MENU_NOTICE) as the terminal settings and
// a key read ahead are.
#pragma once

#include <string>

namespace kiv {

enum class MenuNotice {
  kNone,
  kPrintoutStopped,  // the user stopped a printout with Escape or X
};

inline constexpr const char* kMenuNoticeVariable = "KIV_MENU_NOTICE";

// Sets the notice for the program this one is about to become. It holds the process id, which
// exec keeps, so a value left in a shell's environment or by another chain is never taken.
void handDownMenuNotice(MenuNotice notice);
// The notice handed down to this program, taken: the variable is removed, so no program after
// this one sees it. A value that is no known notice, or not for this process, counts as none.
MenuNotice takeMenuNotice();
// The notice's words for the menu's prompt; empty for kNone.
std::string menuNoticeText(MenuNotice notice);

}  // namespace kiv
