// Whether catalog.dat looks like a catalogue at all, for the word the menu says when it starts:
// a CSV file or a document saved under the name is read as fixed-width lines without a warning
// otherwise.
#pragma once

#include <string>

#include "files.h"

namespace kiv {

// The word for the menu's hint line when the first 64 KB of catalog.dat hold NUL bytes, begin
// with a line that reads as a CSV header, or have mostly lines that are not 98 characters long;
// empty for a catalogue (an empty or missing one too, and one with a few odd lines among many).
// Changes nothing; a file that cannot be read gets no word here.
std::string notACatalogueWord(Files& files);

}  // namespace kiv
