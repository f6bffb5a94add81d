// The catalogue as CSV and back (RFC 4180, read and written through libcsv): the export for a
// spreadsheet, a mail merge or another program, and the import of a supplier list saved from
// one. The header row names the five columns "name", "product types", "telephone", "month" and
// "year"; the text is UTF-8 without a byte order mark, each letter the code page lacks stored as
// its nearest one (transliteration.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files.h"

namespace kiv {

// What an export wrote.
struct ExportCount {
  long long records = 0;
  long long emptyLines = 0;  // left out
};

// Reads catalog.dat (a missing one as empty) and hands its CSV to write in blocks: the header
// row, then one row per line in file order, CR LF after each; each field without its trailing
// blanks, the month as its word without dots, an unknown month or year as an empty field, a
// field quoted when it holds a comma or a quote. An empty line is left out. Throws Error.
ExportCount exportCatalogue(Files& files, const std::function<void(std::string_view)>& write);

// What the reading of a CSV file tells as it goes.
class ImportReport {
 public:
  virtual ~ImportReport() = default;
  // A column of the header row that is none of the five, left out.
  virtual void columnLeftOut(std::string_view name) = 0;
  // A row that cannot become a record (line 0: the file as a whole), in words of UTF-8.
  virtual void rowRefused(long long line, std::string_view why) = 0;
  // The first time a character is stored as its nearest letters.
  virtual void storedAs(long long line, std::string_view character, std::string_view stored) = 0;
};

struct ImportCount {
  long long records = 0;  // rows that became records
  long long refused = 0;  // rows refused (the file's own fault counts as one)
};

// Reads the CSV file at the path (any file of the machine, through the data folder's file system
// seam) and hands each row, as the record editor would store it, to add: the letters in the
// editor's capitals, each field filled with blanks to its place, the month as its word, the year
// as four digits or "????". The header's columns may stand in any order and are matched without
// regard to case; a header separated by semicolons or tabs makes those the separator; a byte
// order mark is skipped. A row is refused (and named) when a field is longer than its place, a
// month or year is none, every field is empty, its text is not UTF-8 or holds a character that
// cannot be stored, or it has more fields than the header; a quote out of place ends the reading.
// Rows go on being read after a refusal, so that every bad row is named; add is not called once a
// row was refused. Throws Error when the file cannot be read.
ImportCount readCsvRecords(Files& files, const std::string& path, ImportReport& report,
                           const std::function<void(std::string_view record)>& add);

// Whether the line reads as the header row of a CSV file of the catalogue: two of the five names
// or more, separated by commas, semicolons or tabs.
bool looksLikeCsvHeader(std::string_view line);

}  // namespace kiv
