// The letter files of the alphabetical list: kiv-a splits catalog.dat by the first character of
// each line into a.d ... z.d, kiv-b orders each of them and removes them afterwards.
#pragma once

#include <string>
#include <string_view>

#include "files.h"

namespace kiv {

// "A" to "Z": the initials that have a letter file. Lower case, digits and the rest have none.
inline bool isCapitalLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The letter file of a capital: "a.d" for 'A' ... "z.d" for 'Z'.
std::string letterFileName(char capital);

// Removes every letter file that exists, whatever its case; none at all is no error.
void removeLetterFiles(Files& files);

}  // namespace kiv
