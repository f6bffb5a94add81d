// kiv-j's printing panel: the green pop-up that kiv-j draws from row 12, column 22, 36 wide; the
// bad-setup message comes in a frame of its own in the same place, with its shadow.
#pragma once

#include "printer.h"
#include "screen_kit.h"

namespace kiv {

// kiv-j's pop-ups, and the words that blink in them.
namespace colours {
inline constexpr Colours kGreenFrame{0, 2};
inline constexpr Colours kGreenAlert{16, 2};
}  // namespace colours

inline constexpr PrintPanel kProductTypePanel = {
    .frameColumn = 22,
    .frameWidth = 36,
    .panelColours = colours::kGreenFrame,
    .labelColours = colours::kMenu,
    .statusRow = 14,
    .labelColumn = 24,
    .errorRow = 15,
    .errorColumn = 24,
    .errorColours = colours::kGreenAlert,
    .errorText = "ERROR : X-EXIT : ANY KEY-CONTINUE",
    .badSetup = {.framed = true,
                 .top = 12,
                 .height = 5,
                 .shadow = true,
                 .textRow = 13,
                 .textColumn = 24,
                 .textColours = colours::kGreenAlert,
                 .texts = {"BAD OR MISSING SETUP FILE", "TO RESTORE SELECT MAIN MENU SETUP",
                           "PRESS ANY KEY TO CONTINUE"}},
};

}  // namespace kiv
