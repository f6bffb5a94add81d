// Questions the menu program asks on the suite's hint line, below its screen.
#pragma once

#include <string>
#include <string_view>

#include "text_console.h"

namespace kiv {

// The question in the hint line's notice colours, then keys until Y or N in either case; Escape
// counts as N, other keys beep. True for Y.
bool askOnHintLine(TextConsole& console, std::string_view question);

// The notice in the same colours, a beep, then a key. The notice ends in " : PRESS ANY KEY",
// or " : ANY KEY" where the line holds no more, or in nothing where it holds not even that: the
// words of the key are never cut short.
void sayOnHintLine(TextConsole& console, const std::string& notice);

// Text of outside origin (UTF-8: a file's name, an import's report) as the screen shows it: each
// character the code page holds as itself, any other by its code point ("U+65E5"), and bytes that
// are not UTF-8 as "?".
std::string screenText(std::string_view utf8);

}  // namespace kiv
