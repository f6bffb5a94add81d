// Key U of the main menu: the last change to the catalogue, its record before and after, and on
// Y the catalogue put back as it was before it (undo_journal.h).
#pragma once

#include <string>

#include "frame.h"

namespace kiv {

// Shows the last change and asks "UNDO THIS CHANGE ? (Y/N)"; Y undoes it. Returns the words for
// the menu's prompt afterwards: what was done, that there is nothing to undo, or why nothing was
// undone. A failure of the files is said so; nothing of the catalogue is lost.
std::string undoLastChange(Frame& frame);

}  // namespace kiv
