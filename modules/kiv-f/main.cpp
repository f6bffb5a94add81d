// kiv-f, exit and backup: clears the screen, copies catalog.dat into catalog.bak and returns to
// the operating system.
#include "module_main.h"

namespace {

using namespace kiv;

void backUpAndLeave(Frame& frame) {
  TextConsole& console = frame.console();
  console.setColour(7, 8);
  console.clearScreen();

  Files& files = frame.files();
  // catalog.bak is started afresh, but the new copy is written under a temporary name and takes
  // the place of the old backup in one step once it is complete: a full disk leaves the old
  // backup as it was instead of no backup at all.
  ReplacementFile backup = files.startReplacement("catalog.bak");
  files.ensureFileExists("catalog.dat");
  LineReader catalogue = files.openForReading("catalog.dat");
  std::string_view line;
  while (catalogue.next(line)) backup.writeLine(line);
  backup.commit();
  frame.closeAll();

  console.setColour(7, 8);
  frame.exitToSystem();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-f",
      "kiv-f copies catalog.dat into the backup catalog.bak and leaves the suite for\n"
      "the shell. It is one step of the manufacturers' catalogue suite, working in\n"
      "the current folder. The menu program catalog starts it (entry X, EXIT TO DOS).\n"
      "Start catalog there instead of running kiv-f on its own.\n"};
  return kiv::runModule(kProgram, backUpAndLeave, argc, argv);
}
