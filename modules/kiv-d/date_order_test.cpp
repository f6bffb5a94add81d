// The passes of the date-order report in-process, against a slow model of the same report that
// makes every pass of the year loop: the search for each report year, all thirteen month passes
// of a year that has a line, and the unknown-year pass. The program skips the passes that would
// find nothing; the report and the course of the figure (which no saved screen shows) must come
// out the same.
#include "date_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "scratch_directory.h"
#include "system_file_system.h"

namespace kiv {
namespace {

using testing::ScratchDirectory;

// What a report gives: its entries and every figure shown on the way.
struct Outcome {
  std::string entries;
  // One value for each record written and one for each report year gone through, in call order, so
  // a missing or extra call shows up even when the entries agree.
  std::vector<long long> figures;
  long written = 0;
  bool operator==(const Outcome&) const = default;
};

// The slow model, written from the rules of the report rather than from the program.
Outcome slowReport(const std::vector<std::string>& lines, int currentYear) {
  // Offset 94 is character 95. A line longer than 98 characters still keeps its year there and the
  // rest is ignored; a line such as "12" is its own year field.
  const auto yearOf = [](const std::string& line) {
    return line.size() >= 98 ? line.substr(94, 4) : line.size() <= 4 ? line : line.substr(line.size() - 4);
  };
  // Blanks are skipped and reading stops at the first character that is no digit: "   9" gives 9,
  // "ABCD" and an empty field give 0. With four characters at most, the value cannot pass 9999.
  const auto valueOf = [](const std::string& year) {
    std::size_t i = 0;
    while (i < year.size() && year[i] == ' ') ++i;
    int value = 0;
    while (i < year.size() && std::isdigit(static_cast<unsigned char>(year[i]))) value = value * 10 + (year[i++] - '0');
    return value;
  };
  const auto monthOf = [](const std::string& line) {
    // Without the length check substr would throw on a line shorter than 85 characters. A field
    // cut short equals no month word and ends as 12, the unknown month.
    const std::string field = line.size() > 85 ? line.substr(85, 9) : "";
    const char* const words[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......", "JUNE.....",
                                 "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};
    for (int m = 0; m < 12; ++m) {
      if (field == words[m]) return m;
    }
    return 12;
  };
  const auto blank = [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; };

  // Blank lines are counted here although they are never written. Both ends of the year range
  // start at the current year, so the range holds at least that year.
  DateReportCounts counts{.records = static_cast<long>(lines.size()), .lastYear = currentYear};
  int firstYear = currentYear;
  for (const std::string& line : lines) {
    if (yearOf(line) == "????") {
      ++counts.unknownYears;
    } else {
      counts.lastYear = std::max(counts.lastYear, valueOf(yearOf(line)));
      firstYear = std::min(firstYear, valueOf(yearOf(line)));
    }
  }
  Outcome out;
  long& written = out.written;
  const auto write = [&](const std::string& line, int year) {
    out.entries += testing::reportEntry(line);
    // The count goes up before the figure is taken, so the figure already includes this record.
    out.figures.push_back(dateReportPercentage(counts, year, ++written, true));
  };
  int year = firstYear;
  do {
    bool found = false;
    // A blank line also counts as found, in year 0; the month passes then run but leave it out.
    for (const std::string& line : lines) found = found || (yearOf(line) != "????" && valueOf(yearOf(line)) == year);
    for (int month = 0; found && month < 13; ++month) {
      for (const std::string& line : lines) {
        if (yearOf(line) != "????" && !blank(line) && valueOf(yearOf(line)) == year && monthOf(line) == month) {
          write(line, year);
        }
      }
    }
    ++year;
    // The year has already moved on: the round for 2026 records the figure for 2027. The
    // unknown-year records below keep that same year, one past the last.
    out.figures.push_back(dateReportPercentage(counts, year, written, false));
  } while (year <= counts.lastYear);
  for (const std::string& line : lines) {
    if (yearOf(line) == "????") write(line, year);
  }
  return out;
}

// Turns each call from writeDateOrder into its percentage, by the same function the slow model
// uses, so the two lists can be compared value by value.
class RecordedFigure final : public DateFigure {
 public:
  explicit RecordedFigure(const DateReportCounts& counts) : counts_(counts) {}
  void show(int reportYear, long written, bool capped) override {
    figures.push_back(dateReportPercentage(counts_, reportYear, written, capped));
  }
  std::vector<long long> figures;

 private:
  // Only a reference is kept, so the survey that owns the counts must outlive this object.
  const DateReportCounts& counts_;
};

Outcome programReport(const std::vector<std::string>& lines, int currentYear) {
  ScratchDirectory dir;
  dir.write("catalog.dat", testing::catalogueFile(lines));
  Files files(systemFileSystem());
  const DateSurvey survey = surveyDates(files, currentYear);
  RecordedFigure figure(survey.counts);
  long written = 0;
  {
    ReplacementFile report = files.startAfresh("entries.txt");
    LineScan catalogue(files, "catalog.dat");
    written = writeDateOrder(catalogue, survey, report, figure);
    catalogue.close();
    // The new file is committed inside the block and read back only after the report and the scan
    // are gone.
    report.commit();
  }
  return {dir.read("entries.txt"), figure.figures, written};
}

std::string record(const std::string& name, const std::string& month, const std::string& year) {
  return testing::distinctRecord(name, month, year);
}

// Some years and months, out of order: the ground the cases below add to.
std::vector<std::string> someYears() {
  std::vector<std::string> lines;
  const char* const months[] = {"MAY......", "JANUARY..", "DECEMBER.", "?????????", "MARCH...."};
  for (int i = 0; i < 40; ++i) {
    // Steps of 7 modulo 9 scatter the years 1988 to 1996: 1988, 1995, 1993 and so on. As 5 and 9
    // share no factor, the 40 lines have 40 different pairs of year and month.
    lines.push_back(record("MAKER " + std::to_string(i), months[i % 5], std::to_string(1988 + (i * 7) % 9)));
  }
  lines.push_back(record("UNKNOWN YEAR", "MAY......", "????"));
  return lines;
}

TEST(DateOrderPasses, GiveTheReportAndFigureOfEveryPass) {
  const auto with = [](std::vector<std::string> extra) {
    std::vector<std::string> lines = someYears();
    // The extra lines go in after the first 17, so they have neighbours on both sides in file
    // order.
    lines.insert(lines.begin() + 17, extra.begin(), extra.end());
    return lines;
  };
  const struct {
    const char* label;
    std::vector<std::string> lines;
    int currentYear;
  } cases[] = {
      {"the ground alone", someYears(), 2026},
      {"a year 9999", with({record("TYPO", "MAY......", "9999")}), 2026},
      {"an empty line", with({""}), 2026},
      {"a line of blanks", with({std::string(98, ' ')}), 2026},
      {"a year 9999 and an empty line", with({record("TYPO", "JUNE.....", "9999"), ""}), 1990},
      {"hand-edited months",
       with({record("MIXED CASE", "March    ", "1990"), record("SHORT WORD", "MAR......", "1990"),
             record("BLANKS", "         ", "1990"), record("LOWER", "march....", "????")}),
       2026},
      {"long and short lines",
       with({record("LONG", "MAY......", "1991") + "1990", record("LONG UNKNOWN", "MAY......", "????") + "1990",
             record("LONG KNOWN", "MAY......", "1992") + "????", "ACME", "12", "A SHORT LINE 1990"}),
       2026},
      {"years 0 to 9 and the clock at 5",
       {record("ZERO", "MAY......", "0000"), record("NINE", "MAY......", "   9"), record("NONE", "MAY......", "ABCD")},
       5},
      {"every year unknown", {record("FIRST", "MAY......", "????"), record("SECOND", "?????????", "????")}, 2026},
  };
  for (const auto& c : cases) {
    const Outcome expected = slowReport(c.lines, c.currentYear);
    const Outcome actual = programReport(c.lines, c.currentYear);
    // Compared as a bool, since EXPECT_EQ would print both whole reports on a mismatch.
    EXPECT_TRUE(actual.entries == expected.entries) << c.label;
    EXPECT_EQ(actual.figures, expected.figures) << c.label;
    EXPECT_EQ(actual.written, expected.written) << c.label;
  }
}

TEST(DateOrderPasses, EveryLineThatIsNotBlankIsWrittenOnceAndTheFigureEndsAt100) {
  // A scrambled catalogue of known and unknown years, month words, other month fields and short
  // and long lines.
  std::uint32_t state = 2024;
  // A fixed seed and unsigned wrap-around give the same sequence on every run. The upper 16 bits
  // are used because the low bits of such a generator repeat quickly. The result is 0 to below -
  // 1.
  const auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  const char* const months[] = {"JANUARY..", "OCTOBER..", "?????????", "October  ", "         ", "SEPTEMBER"};
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    // Drawn in a statement of its own, because the order in which call arguments are evaluated is
    // not fixed. 0 makes an unknown year, 1 to 11 make 1965 to 2015.
    const std::uint32_t year = next(12);
    std::string line =
        record("MAKER " + std::to_string(i), months[next(6)], year == 0 ? "????" : std::to_string(1960 + year * 5));
    if (next(8) == 0) line += "XY";
    // Leaves 40 to 89 characters, so at most four of the month field: such a line has the unknown
    // month, and its year is read from whatever its last four characters are.
    if (next(8) == 0) line = line.substr(0, 40 + next(50));
    lines.push_back(line);
  }
  const Outcome expected = slowReport(lines, 2026);
  const Outcome actual = programReport(lines, 2026);
  EXPECT_TRUE(actual.entries == expected.entries);
  EXPECT_EQ(actual.figures, expected.figures);
  // Holds only while no generated line is blank, since a blank one would be counted but not
  // written.
  EXPECT_EQ(actual.written, static_cast<long>(lines.size()));
  // Stops the test here, as back() on an empty vector is undefined.
  ASSERT_FALSE(actual.figures.empty());
  // The last figure comes from the last record of unknown year, or from the final year round when
  // there is none.
  EXPECT_EQ(actual.figures.back(), 100);
}

}  // namespace
}  // namespace kiv
