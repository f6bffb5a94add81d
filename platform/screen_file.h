// The scripted console's screen file: the whole screen model as UTF-8 text, so that a test can
// read what the user would see, cell for cell, and a chain of programs can hand it on.
//
//   KIV-SCREEN 1
//   cursor <row> <column> <shown|hidden>
//   colours <foreground 0-31> <background 0-15>
//   beeps <n>
//   waits <n>
//   text         25 lines of 80 glyphs
//   foreground   25 lines of 80 hex digits
//   background   25 lines of 80 hex digits (0-7, plus 8 where the cell blinks)
#pragma once

#include <string>
#include <string_view>

#include "screen.h"

namespace kiv {

std::string formatScreenFile(const Screen& screen);
// Throws Error naming the line when the text is not a screen file.
Screen parseScreenFile(std::string_view text);

}  // namespace kiv
