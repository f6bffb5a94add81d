#include "report_percentage.h"

#include <cmath>

#include "numbers.h"
#include "screen_kit.h"

namespace kiv {

long long roundHalfEven(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return static_cast<long long>(std::nearbyint(value));
}

long long dateReportPercentage(const DateReportCounts& counts, int reportYear, long written, bool capped) {
  const float n = static_cast<float>(counts.records);
  const float u = static_cast<float>(counts.unknownYears);
  const float p = static_cast<float>(written);
  float a;
  if (counts.records == counts.unknownYears) {
    // No line has a known year, and the first half would divide 0 by 0: it counts the records
    // written against all of them instead, so the figure climbs from 50 to 100 through the
    // unknown-year pass as in every other run.
    a = counts.records > 0 ? 50.0f * p / n : 0.0f;
  } else {
    a = 50.0f * p / (n - u) - 50.0f * u / n;
  }
  if (capped && a > 50.0f) a = 50.0f;
  // A last year of 0 (the clock at year 0 and no later record) would divide by zero too: its one
  // report year is then either not done or done.
  const float years = static_cast<float>(counts.lastYear);
  const float b =
      counts.lastYear > 0 ? 50.0f * static_cast<float>(reportYear) / years : (reportYear > 0 ? 50.0f : 0.0f);
  return roundHalfEven(a + b);
}

void showDateReportPercentage(TextConsole& console, long long figure) {
  console.setColour(colours::kFrame);
  console.moveCursor(13, 53);
  if (figure < 0) {
    console.moveCursor(13, 54);
    console.writeLine("1 %");
    console.moveCursor(13, 53);
  } else if (figure > 0) {
    console.writeLine(formatNumber(figure) + "%");
  }
}

}  // namespace kiv
