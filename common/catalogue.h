// The data files: the records of catalog.dat, the catalogue entry of the reports, setup.dat.
#pragma once

#include <string>
#include <string_view>

#include "files.h"

namespace kiv {

// One line of catalog.dat: five fields at fixed places. A short line gives short or empty
// fields, never filled up; the characters of a long line past 98 belong to no field. The view
// is valid as long as the line it was made from.
class CatalogueRecord {
 public:
  explicit CatalogueRecord(std::string_view line) : line_(line) {}

  std::string_view line() const { return line_; }
  std::string_view manufacturer() const { return field(0, 35); }     // 1-35
  std::string_view productTypes() const { return field(35, 35); }    // 36-70
  std::string_view telephone() const { return field(70, 15); }       // 71-85
  std::string_view catalogueMonth() const { return field(85, 9); }   // 86-94
  std::string_view catalogueYear() const { return field(94, 4); }    // 95-98

 private:
  std::string_view field(std::size_t start, std::size_t width) const {
    return start >= line_.size() ? std::string_view() : line_.substr(start, width);
  }

  std::string_view line_;
};

// The month words of catalogueMonth, January first, each nine characters; and the field's text
// for no month.
inline constexpr std::string_view kMonthWords[12] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....",
                                                      "MAY......", "JUNE.....", "JULY.....", "AUGUST...",
                                                      "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};
inline constexpr std::string_view kNoMonth = "?????????";

// The five-line entry of a record in output.prn: name; product types; telephone; month, a
// blank and year; an empty line. Fields are copied as stored, trailing blanks included.
void writeCatalogueEntry(OutputFile& out, const CatalogueRecord& record);

// The settings line of setup.dat: the printer port (four characters) directly followed by the
// help mode ("Y" or "N"); either may be missing.
struct SetupSettings {
  std::string line;

  std::string_view printerPort() const { return std::string_view(line).substr(0, 4); }
  std::string_view helpMode() const { return line.empty() ? std::string_view() : std::string_view(line).substr(line.size() - 1); }
};

// Makes sure setup.dat exists, reads it to its end and keeps the last line (empty for an empty
// file).
SetupSettings readSetup(Files& files);

}  // namespace kiv
