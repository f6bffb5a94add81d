// What a module tells the menu program it starts, for the menu's prompt: a notice from a fixed
// set, or the words of a printout (what was printed, where and how much). The launcher hands it
// down the chain (Launcher::handDownMenuNotice; platform/chain_handoff.h).
#pragma once

#include <cstddef>
#include <string>

namespace kiv {

enum class MenuNotice {
  kNone,
  kPrintoutStopped,  // the user stopped a printout with Escape or X
};

// The most characters the words of a notice hold: the width of the menu's prompt line.
inline constexpr std::size_t kMenuNoticeWidth = 71;

// The words of a notice of the fixed set; empty for kNone.
std::string menuNoticeText(MenuNotice notice);

}  // namespace kiv
