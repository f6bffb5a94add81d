// kiv-g's printing panel: the pop-up that kiv-g draws from row 14, column 16, 50 wide, over the
// records found; the bad-setup message comes in a frame of its own in the same place.
#pragma once

#include "printer.h"
#include "screen_kit.h"

namespace kiv {

inline constexpr PrintPanel kSearchPanel = {
    .frameColumn = 16,
    .frameWidth = 50,
    .panelColours = colours::kFrame,
    .labelColours = colours::kValue,
    .statusRow = 16,
    .labelColumn = 18,
    .errorRow = 17,
    .errorColumn = 18,
    .errorColours = colours::kAlert,
    .errorText = "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE",
    .badSetup = {.framed = true,
                 .top = 14,
                 .height = 5,
                 .shadow = false,
                 .textRow = 15,
                 .textColumn = 19,
                 .textColours = colours::kAlert,
                 .texts = {"BAD OR MISSING SETUP FILE", "TO RESTORE SELECT SETUP FROM THE MAIN MENU",
                           "PRESS ANY KEY TO CONTINUE"}},
};

}  // namespace kiv
