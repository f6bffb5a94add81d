// The two ways of a CSV file, for the shell's commands and the menu's key T alike: an export
// into a file through a new version of it, and an import added to catalog.dat in one change of
// the undo journal.
#pragma once

#include <string>
#include <string_view>

#include "csv_files.h"
#include "files.h"

namespace kiv {

// Writes the catalogue as CSV into the file at the path (any file of the machine; a link's file
// is replaced beside it), as a new version put in place once whole. Refuses (Error) a path that
// reaches one of the suite's own files or catalog.dat. Throws Error.
ExportCount exportToFile(Files& files, const std::string& path);

// Adds the records of the CSV file at the end of catalog.dat when every row became one, in one
// change of the undo journal; nothing when any was refused or there were none.
ImportCount importFromFile(Files& files, const std::string& path, ImportReport& report);

// "1 record", "4,120 records": the count and the singular or the plural.
std::string countOf(long long count, std::string_view one, std::string_view more);

}  // namespace kiv
