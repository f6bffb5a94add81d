// The passes of the date-order report: the counting pass over catalog.dat, then the records year
// by year and, within a year, month by month (January to December, then the unknown month), then
// the records of unknown year. The order comes from reading catalog.dat again for every month of
// every year that has records; only the current line is held.
//
// The year of a line is characters 95-98 when the line has 98 characters or more, otherwise its
// last four characters: "????" is the unknown year, anything else has the value of the digits it
// begins with (blanks skipped, 0 without a digit). The month is characters 86-94: one of the
// twelve month words, or else the unknown month, written after December. A blank line (empty or
// of blanks only) counts among the records with the year 0 but is written nowhere.
#pragma once

#include <bitset>

#include "files.h"
#include "line_scan.h"
#include "report_percentage.h"

namespace kiv {

inline constexpr std::size_t kReportMonths = 13;      // January ... December, then the unknown month
inline constexpr std::size_t kYearsPossible = 10000;  // four characters hold the years 0 to 9999

// What the counting pass learns: the counts of the figure, the first report year (the lowest of
// the current year and the years of the lines), and, for every possible year, the months that
// hold a record to write, so that the passes that would find nothing are not made. Its size does
// not depend on the catalogue.
struct DateSurvey {
  DateReportCounts counts;
  int firstYear = 0;
  std::bitset<kYearsPossible * kReportMonths> months;  // 16 KiB, by year and month

  // Month 0 to 11 for January to December, 12 for the unknown month. A year that no line can hold
  // (the clock past 9999) has none.
  bool hasRecords(int year, std::size_t month) const {
    return year >= 0 && static_cast<std::size_t>(year) < kYearsPossible &&
           months[static_cast<std::size_t>(year) * kReportMonths + month];
  }
  void markRecord(int year, std::size_t month) { months.set(static_cast<std::size_t>(year) * kReportMonths + month); }
};

// One pass over catalog.dat, which must exist.
DateSurvey surveyDates(Files& files, int currentYear);

// Where the figure is shown: after each record written (capped) and after each report year gone
// through (not capped, with the next year), as dateReportPercentage takes them.
class DateFigure {
 public:
  virtual ~DateFigure() = default;
  virtual void show(int reportYear, long written, bool capped) = 0;
};

// Writes the entries of the report, every line that is not blank exactly once, into the report
// from passes over the open catalogue. The report years run from the survey's first year to its
// last year, each one shown on the figure, with or without records. Throws Error when reading or
// writing fails. Returns the number of records written.
long writeDateOrder(LineScan& catalogue, const DateSurvey& survey, OutputFile& report, DateFigure& figure);

}  // namespace kiv
