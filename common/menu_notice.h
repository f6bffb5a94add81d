// What a module tells the menu program it starts, for the menu's prompt: a notice from a fixed
// set, or the words of a printout (what was printed, where and how much), handed down the chain
// in the environment (KIV_MENU_NOTICE) as the terminal settings and a key read ahead are.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

enum class MenuNotice {
  kNone,
  kPrintoutStopped,  // the user stopped a printout with Escape or X
};

inline constexpr const char* kMenuNoticeVariable = "KIV_MENU_NOTICE";
// The most characters the words of a notice hold: the width of the menu's prompt line.
inline constexpr std::size_t kMenuNoticeWidth = 71;

// Sets the notice for the program this one is about to become. It holds the process id, which
// exec keeps, so a value left in a shell's environment or by another chain is never taken.
void handDownMenuNotice(MenuNotice notice);
// Sets words of screen text (code page 437) as the notice, as handDownMenuNotice does; cut to
// kMenuNoticeWidth characters, a control character shown as "?".
void handDownMenuNotice(std::string_view words);
// The words of the notice handed down to this program, taken: the variable is removed, so no
// program after this one sees it. Empty when there is none, or when the value is no known notice,
// is not for this process or holds words that are no screen text of the width.
std::string takeMenuNotice();
// The words of a notice of the fixed set; empty for kNone.
std::string menuNoticeText(MenuNotice notice);

}  // namespace kiv
