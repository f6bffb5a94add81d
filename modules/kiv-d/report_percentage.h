// kiv-d's progress figure on row 13 of its title box, after ": Percentage Completed =": half of it
// for the records of known year written, half for the report years gone through.
#pragma once

#include "text_console.h"

namespace kiv {

// What the counting pass of the date-order report found.
struct DateReportCounts {
  long records = 0;       // every line of catalog.dat
  long unknownYears = 0;  // the lines whose last four characters are "????"
  int lastYear = 0;       // the highest of the current year and the years of the lines
};

// The figure, computed in single-precision reals as the old module did, so that it shows the same
// numbers: 50 x written / (records - unknownYears) - 50 x unknownYears / records, at most 50 when
// capped, plus 50 x reportYear / lastYear, rounded half to even. reportYear is the year being
// written (lastYear + 1 once the years are done).
long long dateReportPercentage(const DateReportCounts& counts, int reportYear, long written, bool capped);

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(double value);

// Draws the figure from row 13, column 53 in 0/6: a blank, the digits, a blank and "%" over what
// stands there; "1 %" from column 54 for a figure below 0, with the cursor left at column 53;
// nothing for 0.
void showDateReportPercentage(TextConsole& console, long long figure);

}  // namespace kiv
