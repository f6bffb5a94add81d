#include "date_order.h"

#include <cstring>
#include <string_view>

#include "catalogue.h"

namespace kiv {
namespace {

constexpr std::size_t kUnknownMonth = 12;

// Where a line keeps its year: characters 95-98 of a line of the standard length or longer, the
// last four characters (all of a shorter one) otherwise.
std::string_view yearField(std::string_view line) {
  // Looked at on every line of every pass: the line's length is known here, so the field is cut
  // without CatalogueRecord's look at it.
  constexpr RecordField kYear = CatalogueRecord::kCatalogueYear;
  if (line.size() >= CatalogueRecord::kLength) return line.substr(kYear.start, kYear.width);
  return line.size() <= 4 ? line : line.substr(line.size() - 4);
}

bool isUnknownYear(std::string_view year) { return year.size() == 4 && std::memcmp(year.data(), "????", 4) == 0; }

bool isBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// The number the year characters begin with, leading blanks skipped; 0 when they begin with no
// digit.
int yearValue(std::string_view year) {
  std::size_t i = 0;
  while (i < year.size() && year[i] == ' ') ++i;
  int value = 0;
  for (; i < year.size() && year[i] >= '0' && year[i] <= '9'; ++i) value = value * 10 + (year[i] - '0');
  return value;
}

// The month of a month field, 0 to 11, or the unknown month for "?????????" and for anything
// that is none of the month words ("March    ", "MAR......", blanks, a short field).
std::size_t monthOf(std::string_view field) {
  if (field.size() == 9) {
    for (std::size_t month = 0; month < 12; ++month) {
      if (std::memcmp(field.data(), kMonthWords[month].data(), 9) == 0) return month;
    }
  }
  return kUnknownMonth;
}

// Whether year characters hold a given year. A year of four digits has one way only to be written
// in four characters, so for those the characters are compared at once instead of being read as a
// number: the passes look at every line, thousands of times.
class YearText {
 public:
  explicit YearText(int year) : year_(year), fourDigits_(year >= 1000 && year <= 9999) {
    for (int i = 3, rest = year; i >= 0; --i, rest /= 10) digits_[i] = static_cast<char>('0' + rest % 10);
  }

  bool heldBy(std::string_view characters) const {
    if (fourDigits_) return characters.size() == 4 && std::memcmp(characters.data(), digits_, 4) == 0;
    return yearValue(characters) == year_;
  }

 private:
  int year_;
  bool fourDigits_;
  char digits_[4];
};

struct Writer {
  OutputFile& report;
  DateFigure& figure;
  long written = 0;

  void write(std::string_view line, int reportYear) {
    writeCatalogueEntry(report, CatalogueRecord(line));
    ++written;
    figure.show(reportYear, written, true);
  }
};

// Whether a month field is of the month: the month word itself, or for the unknown month any
// field that is no month word.
bool isOfMonth(std::string_view field, std::size_t month) {
  if (month == kUnknownMonth) return monthOf(field) == kUnknownMonth;
  return field.size() == 9 && std::memcmp(field.data(), kMonthWords[month].data(), 9) == 0;
}

}  // namespace

DateSurvey surveyDates(Files& files, int currentYear) {
  DateSurvey survey{.counts = {.lastYear = currentYear}, .firstYear = currentYear};
  DateReportCounts& counts = survey.counts;
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    ++counts.records;
    const std::string_view year = yearField(line);
    if (isUnknownYear(year)) {
      ++counts.unknownYears;
      return;
    }
    const int value = yearValue(year);
    if (value > counts.lastYear) counts.lastYear = value;
    if (value < survey.firstYear) survey.firstYear = value;
    // A blank line has the year 0 like any line without digits, but nothing to write.
    if (!isBlank(line)) survey.markRecord(value, monthOf(CatalogueRecord(line).catalogueMonth()));
  });
  return survey;
}

long writeDateOrder(LineScan& catalogue, const DateSurvey& survey, OutputFile& report, DateFigure& figure) {
  Writer writer{report, figure};
  int year = survey.firstYear;
  do {
    // Only the months that the counting pass saw in this year: the other passes would find nothing.
    for (std::size_t month = 0; month < kReportMonths; ++month) {
      if (!survey.hasRecords(year, month)) continue;
      const YearText wanted(year);
      catalogue.forEachLine([&](std::string_view line) {
        const std::string_view yearCharacters = yearField(line);
        if (!wanted.heldBy(yearCharacters) || isUnknownYear(yearCharacters) || isBlank(line)) return;
        if (isOfMonth(CatalogueRecord(line).catalogueMonth(), month)) writer.write(line, year);
      });
    }
    ++year;
    figure.show(year, writer.written, false);
  } while (year <= survey.counts.lastYear);

  // The records of unknown year, in file order, whatever their month.
  if (survey.counts.unknownYears > 0) {
    catalogue.forEachLine([&](std::string_view line) {
      if (isUnknownYear(yearField(line))) writer.write(line, year);
    });
  }
  return writer.written;
}

}  // namespace kiv
