// Key T of the main menu: a CSV file imported or exported from the hint line, as the commands
// catalog import and catalog export do it from the shell.
#pragma once

#include <string>

#include "frame.h"

namespace kiv {

// Asks on the hint line for the file's name and whether to import or export, says what it found
// ("IMPORT 120 RECORDS FROM suppliers.csv ? (Y/N)", or the first bad row and how many) and does
// it on Y. Returns the words for the menu's prompt afterwards (empty when the user left with
// Escape). A failure of the files is said in a pop-up; nothing is changed then.
std::string exchangeCsvFile(Frame& frame);

}  // namespace kiv
