// The data files: the records of catalog.dat, the catalogue entry of the reports, setup.dat.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"

namespace kiv {

// Where a field stands in a line of catalog.dat: from character start + 1, width characters.
struct RecordField {
  std::size_t start;
  std::size_t width;
};

// One line of catalog.dat: five fields at fixed places. A short line gives short or empty
// fields, never filled up; the characters of a long line past 98 belong to no field. The view
// is valid as long as the line it was made from.
class CatalogueRecord {
 public:
  // The layout of a record, the one table every reader, writer, editor field and box goes by.
  static constexpr RecordField kManufacturer{0, 35};    // 1-35
  static constexpr RecordField kProductTypes{35, 35};   // 36-70
  static constexpr RecordField kTelephone{70, 15};      // 71-85
  static constexpr RecordField kCatalogueMonth{85, 9};  // 86-94
  static constexpr RecordField kCatalogueYear{94, 4};   // 95-98
  // The five in the order of the line; together they are the whole record.
  static constexpr std::array<RecordField, 5> kFields{kManufacturer, kProductTypes, kTelephone, kCatalogueMonth,
                                                      kCatalogueYear};
  static constexpr std::size_t kLength = kCatalogueYear.start + kCatalogueYear.width;  // 98

  explicit CatalogueRecord(std::string_view line) : line_(line) {}

  std::string_view line() const { return line_; }
  std::string_view manufacturer() const { return field(kManufacturer); }
  std::string_view productTypes() const { return field(kProductTypes); }
  std::string_view telephone() const { return field(kTelephone); }
  std::string_view catalogueMonth() const { return field(kCatalogueMonth); }
  std::string_view catalogueYear() const { return field(kCatalogueYear); }
  std::string_view field(const RecordField& place) const {
    return place.start >= line_.size() ? std::string_view() : line_.substr(place.start, place.width);
  }

 private:
  std::string_view line_;
};

static_assert(
    [] {
      std::size_t next = 0;
      for (const RecordField& f : CatalogueRecord::kFields) {
        if (f.start != next) return false;
        next = f.start + f.width;
      }
      return next == CatalogueRecord::kLength;
    }(),
    "the fields of a record follow one another and make the whole record");

// The month words of catalogueMonth, January first, each nine characters; and the field's text
// for no month; and the year's text for no year.
inline constexpr std::string_view kMonthWords[12] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....",
                                                      "MAY......", "JUNE.....", "JULY.....", "AUGUST...",
                                                      "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};
inline constexpr std::string_view kNoMonth = "?????????";
inline constexpr std::string_view kNoYear = "????";

// The five-line entry of a record in output.prn: name; product types; telephone; month, a
// blank and year; an empty line. Fields are copied as stored, trailing blanks included.
void writeCatalogueEntry(OutputFile& out, const CatalogueRecord& record);

// The settings line of setup.dat: the printer port (four characters) directly followed by the
// help mode ("Y" or "N"); either may be missing. The file is read to its end and its last line
// kept; the printing modules and the setup each take that line their own way (below).
struct SetupSettings {
  std::string line;      // the last line; empty for a file without lines
  bool hasLine = false;  // the file has a line, an empty one included

  // The first four characters of the line (fewer when it is shorter), and its last character.
  std::string_view printerPort() const { return std::string_view(line).substr(0, 4); }
  std::string_view helpMode() const { return line.empty() ? std::string_view() : std::string_view(line).substr(line.size() - 1); }
};

// Makes sure setup.dat exists and reads it to its end.
SetupSettings readSetup(Files& files);

// The printing modules' reading: the port is the first four characters of the last line; an empty
// last line (an empty or missing file too) is a bad setup, std::nullopt.
std::optional<std::string> portToPrintOn(const SetupSettings& setup);

// The setup's reading, the settings it keeps when the user does not choose them again: the port
// and the help mode of the last line, LPT1 with help on for an empty last line, both empty for a
// file without lines.
struct KeptSettings {
  std::string port;
  std::string helpMode;
};
KeptSettings settingsToKeep(const SetupSettings& setup);

}  // namespace kiv
