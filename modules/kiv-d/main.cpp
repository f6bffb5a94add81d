// kiv-d, the date-order catalogue report: writes the records of catalog.dat into output.prn year
// by year and, within a year, month by month, the records of unknown year last, while its
// percentage figure runs; then starts kiv-c to print the report (the passes: date_order.h).
#include <climits>

#include "catalogue.h"
#include "date_order.h"
#include "module_main.h"
#include "printer.h"
#include "report_percentage.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

// The figure is drawn again only when it differs from the one shown: drawing the same one leaves
// the screen as it was, and a pass of thousands of records would otherwise draw it each time.
class Percentage final : public DateFigure {
 public:
  Percentage(TextConsole& console, const DateReportCounts& counts) : console_(console), counts_(counts) {}

  void show(int reportYear, long written, bool capped) override {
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

void writeDateReport(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  drawReportTitleBox(console, " PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER   ");
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);
  // No key does anything while the list is made.
  showHintLine(console, "");

  files.ensureFileExists("catalog.dat");
  const DateSurvey survey = surveyDates(files, frame.currentYear());
  writeAt(console, 13, 18, std::string(12, ' '), colours::kFrame);
  if (survey.counts.records == 0) showNoRecordsFound(frame);
  showStatusWord(console, 13, 18, "Sorting...", colours::kValue);

  ReplacementFile report = files.startAfresh("output.prn");
  writeTitleBlock(report, kDateOrderListTitle);
  // "0" in column 54, "%" in column 55; the figure is written over it from column 53.
  showStatusWord(console, 13, 29, ": Percentage Completed = 0%", colours::kFrame);

  // catalog.dat stays open from one pass to the next; each pass reads it from its first line.
  LineScan catalogue(files, "catalog.dat");
  Percentage percentage(console, survey.counts);
  writeDateOrder(catalogue, survey, report, percentage);

  report.commit();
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
