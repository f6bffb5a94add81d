// kiv-c's printing panel: the rows of the title box that the report writer left on the screen,
// in its colours; the bad-setup message is written over three of its rows.
#pragma once

#include "printer.h"
#include "screen_kit.h"

namespace kiv {

inline constexpr PrintPanel kSpoolerPanel = {
    .frameColumn = 16,
    .frameWidth = 51,
    .panelColours = colours::kFrame,
    .labelColours = colours::kValue,
    .statusRow = 13,
    .labelColumn = 18,
    .errorRow = 14,
    .errorColumn = 18,
    .errorColours = colours::kAlert,
    .errorText = "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE",
    .badSetup = {.framed = false,
                 .top = 12,
                 .height = 3,
                 .shadow = false,
                 .textRow = 12,
                 .textColumn = 18,
                 .textColours = colours::kAlert,
                 .texts = {"BAD OR MISSING SETUP FILE", "TO RESTORE SELECT SETUP FROM MAIN MENU",
                           "PRESS ANY KEY TO CONTINUE"}},
};

}  // namespace kiv
