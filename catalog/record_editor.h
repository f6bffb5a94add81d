// The record editor of the menu program: creating, deleting and amending the records of
// catalog.dat on one form, in the look of the search module's record box.
#pragma once

#include <string>
#include <vector>

#include "frame.h"

namespace kiv {

// Each returns to the menu when done or when the user leaves with Escape; catalog.dat changes
// only when a whole record was given (or a deletion confirmed), and then in one step. True when
// the change was saved, so that the menu can say so.
bool createRecord(Frame& frame);
bool deleteRecord(Frame& frame);
bool amendRecord(Frame& frame);

// A pop-up in the middle of the screen with the lines (cut to 70 characters) and "Press Any
// Key", with a beep; returns after the key.
void tellUser(TextConsole& console, const std::vector<std::string>& lines);

}  // namespace kiv
