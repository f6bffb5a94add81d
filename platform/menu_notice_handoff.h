// The menu's notice (menu_notice.h) on its way down the chain: in the environment
// (KIV_MENU_NOTICE), as the terminal settings and a key read ahead are.
#pragma once

#include <string>
#include <string_view>

#include "menu_notice.h"

namespace kiv {

inline constexpr const char* kMenuNoticeVariable = "KIV_MENU_NOTICE";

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

}  // namespace kiv
