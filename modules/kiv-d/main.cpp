// kiv-d, the date-order catalogue report: writes the records of catalog.dat into output.prn year
// by year and, within a year, month by month, the records of unknown year last, while its
// percentage figure runs; then starts kiv-c to print the report. The order comes from reading
// catalog.dat again for every year and every month; only the current line is held.
#include <array>
#include <climits>
#include <cstring>

#include "catalogue.h"
#include "module_main.h"
#include "printer.h"
#include "line_scan.h"
#include "report_percentage.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

// The months in report order: January to December, then the unknown month.
constexpr std::array<std::string_view, 13> kReportMonths = {
    kMonthWords[0], kMonthWords[1], kMonthWords[2], kMonthWords[3],  kMonthWords[4],  kMonthWords[5], kMonthWords[6],
    kMonthWords[7], kMonthWords[8], kMonthWords[9], kMonthWords[10], kMonthWords[11], kNoMonth,
};

// The last four characters of the line (all of a shorter one): the year as the counting pass,
// the search for a year and the unknown-year pass see it.
std::string_view lastFour(std::string_view line) { return line.size() <= 4 ? line : line.substr(line.size() - 4); }

bool hasUnknownYear(std::string_view line) {
  return line.size() >= 4 && std::memcmp(line.data() + line.size() - 4, "????", 4) == 0;
}

// A month field equals a month word. All month words are nine characters, so the comparison is
// one of fixed length, which the compiler turns into two loads instead of a call per line.
bool isMonth(std::string_view field, std::string_view monthWord) {
  return field.size() == 9 && std::memcmp(field.data(), monthWord.data(), 9) == 0;
}

// The number the year characters begin with, leading blanks skipped; 0 when they begin with no
// digit.
int yearValue(std::string_view year) {
  std::size_t i = 0;
  while (i < year.size() && year[i] == ' ') ++i;
  int value = 0;
  for (; i < year.size() && year[i] >= '0' && year[i] <= '9'; ++i) value = value * 10 + (year[i] - '0');
  return value;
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

// What the counting pass finds: the counts of the figure and the first report year, the lowest of
// the current year and the years of the lines.
struct Survey {
  DateReportCounts counts;
  int firstYear;
};

Survey countRecords(Files& files, int currentYear) {
  Survey survey{.counts = {.lastYear = currentYear}, .firstYear = currentYear};
  DateReportCounts& counts = survey.counts;
  files.ensureFileExists("catalog.dat");
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    ++counts.records;
    if (hasUnknownYear(line)) {
      ++counts.unknownYears;
      return;
    }
    const int year = yearValue(lastFour(line));
    if (year > counts.lastYear) counts.lastYear = year;
    if (year < survey.firstYear) survey.firstYear = year;
  });
  return survey;
}

// The figure is drawn again only when it differs from the one shown: drawing the same one leaves
// the screen as it was, and a pass of thousands of records would otherwise draw it each time.
class Percentage {
 public:
  Percentage(TextConsole& console, const DateReportCounts& counts) : console_(console), counts_(counts) {}

  void show(int reportYear, long written, bool capped) {
    const long long figure = dateReportPercentage(counts_, reportYear, written, capped);
    if (figure == shown_) return;
    showDateReportPercentage(console_, figure);
    shown_ = figure;
  }

 private:
  TextConsole& console_;
  const DateReportCounts& counts_;
  long long shown_ = LLONG_MIN;
};

// Whether some line of known year has that year in its last four characters; the search stops at
// the first.
bool yearHasRecords(LineScan& catalogue, int year) {
  const YearText wanted(year);
  bool found = false;
  catalogue.forEachLine([&](std::string_view line) {
    found = wanted.heldBy(lastFour(line)) && !hasUnknownYear(line);
    return !found;
  });
  return found;
}

struct ReportWriter {
  LineScan& catalogue;
  LineWriter& report;
  Percentage& percentage;
  long written = 0;

  // One month of a year: the lines of known year whose year field (characters 95-98) is that year
  // and whose month field is the month word, in file order.
  void writeMonth(int year, std::string_view monthWord) {
    const YearText wanted(year);
    catalogue.forEachLine([&](std::string_view line) {
      const CatalogueRecord record(line);
      if (isMonth(record.catalogueMonth(), monthWord) && wanted.heldBy(record.catalogueYear()) &&
          !hasUnknownYear(line)) {
        write(record, year);
      }
    });
  }

  // The lines of unknown year, in file order, whatever their month.
  void writeUnknownYears(int afterLastYear) {
    catalogue.forEachLine([&](std::string_view line) {
      if (hasUnknownYear(line)) write(CatalogueRecord(line), afterLastYear);
    });
  }

  void write(const CatalogueRecord& record, int year) {
    writeCatalogueEntry(report, record);
    ++written;
    percentage.show(year, written, true);
  }
};

void writeDateReport(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  drawReportTitleBox(console, " PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER   ");
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);

  const Survey survey = countRecords(files, frame.currentYear());
  const DateReportCounts& counts = survey.counts;
  showStatusWord(console, 13, 18, std::string(12, ' '), colours::kFrame);
  if (counts.records == 0) showNoRecordsFound(frame);
  showStatusWord(console, 13, 18, "Sorting...", colours::kValue);

  LineWriter report = files.startAfresh("output.prn");
  writeTitleBlock(report, " MANUFACTURERS CATALOGUES IN DATE ORDER ");
  // "0" in column 54, "%" in column 55; the figure is written over it from column 53.
  showStatusWord(console, 13, 29, ": Percentage Completed = 0%", colours::kFrame);

  // catalog.dat stays open from one pass to the next; each pass reads it from its first line.
  LineScan catalogue(files, "catalog.dat");
  Percentage percentage(console, counts);
  ReportWriter writer{catalogue, report, percentage};
  int year = survey.firstYear;
  do {
    if (yearHasRecords(catalogue, year)) {
      for (std::string_view monthWord : kReportMonths) writer.writeMonth(year, monthWord);
    }
    ++year;
    percentage.show(year, writer.written, false);
  } while (year <= counts.lastYear);
  writer.writeUnknownYears(year);

  files.closeAll();
  frame.startProgram("kiv-c");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-d",
      "kiv-d writes the manufacturers' catalogues of catalog.dat in date order into\n"
      "output.prn and starts kiv-c to print the list. It is one step of the\n"
      "manufacturers' catalogue suite, working in the current folder. The menu\n"
      "program catalog starts it (entry F, PRINT MANUFACTURER'S CATALOGUES BY DATE).\n"
      "Start catalog there instead of running kiv-d on its own.\n"};
  return kiv::runModule(kProgram, writeDateReport, argc, argv);
}
