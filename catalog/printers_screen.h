// The menu's printers screen (key P): where each printer port leads now, where that comes from
// and which port setup.dat chooses; and, for a port chosen by its letter, the choice of where it
// is to lead, kept in the user's printer settings.
#pragma once

#include "frame.h"

namespace kiv {

// A pop-up over the main menu with the four ports LPT1, LPT2, COM1 and COM2 (A to D, as the setup
// names them): what each leads to, and whether that is this screen's setting, the variable of
// this run (which wins) or the default (and which default). A letter offers every queue of the
// print service (listed from the service within its deadline, the default marked) as a PDF job,
// a text job or the raw stream; a PDF folder or a file or device path typed on the screen's line;
// and the default. The choice is written to the settings file at once; a failure, a print
// service that does not answer and a settings file the suite cannot take are said on the hint
// line, and nothing ends. X or Escape goes back; the menu is drawn again by the caller.
void showPrintersScreen(Frame& frame);

}  // namespace kiv
