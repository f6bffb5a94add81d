// kiv-c, the print spooler: prints the report that kiv-b or kiv-d has just written to
// output.prn, in the title box that report left on the screen, and goes back to the menu.
#include "error.h"
#include "printer.h"
#include "printing_module_main.h"
#include "spooler_panel.h"

namespace {

using namespace kiv;

void printReport(Frame& frame) {
  const PrintPanel& panel = kSpoolerPanel;
  // A port that is none of the four leaves no channel: every line then fails at the prompt
  // until the user gives up with X.
  openPrinterPort(frame, panel);
  // kiv-c is started only by a report writer that has just written output.prn; without it there
  // is nothing to print, which is said plainly rather than as a printer error.
  if (!frame.files().exists("output.prn"))
    throw Error(ErrorKind::kFile, "output.prn", {}, "there is no report to print");
  armPrinterErrorHandling(frame, panel);

  showPrintingStart(frame, panel);

  printTextFile(frame, "output.prn", panel);
  frame.startProgram("catalog");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-c",
      "kiv-c prints output.prn on the printer port chosen in setup.dat, then starts\n"
      "catalog. It is one step of the manufacturers' catalogue suite, working in the\n"
      "current folder. kiv-b and kiv-d start it after writing a list, and the menu\n"
      "program catalog starts those (entries E and F).\n"
      "Start catalog there instead of running kiv-c on its own.\n"};
  return kiv::runPrintingModule(kProgram, printReport, argc, argv);
}
