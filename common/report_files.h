// The letter files of the alphabetical list: kiv-a splits catalog.dat by the first character of
// each line into a.d ... z.d, kiv-b orders each of them and removes them afterwards.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "files.h"
#include "text.h"

namespace kiv {

// "A" to "Z" (isCapitalLetter) are the initials that have a letter file. Lower case, digits and
// the rest have none.

// The letter file of a capital: "a.d" for 'A' ... "z.d" for 'Z'.
std::string letterFileName(char capital);

// What one pass over catalog.dat finds: how many lines it has, each one counted, and which
// capitals begin at least one of them.
struct CatalogueInitials {
  long lines = 0;
  std::array<bool, 26> capitals{};

  bool begins(char capital) const { return capitals[static_cast<std::size_t>(capital - 'A')]; }
};

// Reads catalog.dat from its first line to its end; the caller makes sure that it exists.
CatalogueInitials surveyInitials(Files& files);

// Removes every letter file that exists, whatever the case of its name; none at all is no error.
void removeLetterFiles(Files& files);

}  // namespace kiv
