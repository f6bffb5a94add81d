#include "module_main.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "error.h"
#include "folder_lock.h"
#include "launcher.h"
#include "printer_ports.h"
#include "scripted_console.h"
#include "terminal.h"

namespace kiv {
namespace {

// The parts of the machine for one run, scripted or real.
struct Machine {
  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  ProgramLauncher launcher;
  std::unique_ptr<SystemClock> clock;
  DevicePrinterPorts printers;

  Platform platform() { return Platform{*display, *keyboard, launcher, *clock, printers}; }
  void restore() noexcept {
    if (session) session->restore();
  }
};

std::unique_ptr<Machine> openMachine() {
  // A printer on a pipe whose reader has gone is a failed write (EPIPE) to show at the prompt,
  // not a signal that ends the module.
  ::signal(SIGPIPE, SIG_IGN);
  auto machine = std::make_unique<Machine>();
  const char* screenFile = std::getenv("KIV_SCREEN_FILE");
  if (screenFile != nullptr && *screenFile != '\0') {
    const char* history = std::getenv("KIV_SCREEN_HISTORY");
    machine->display = std::make_unique<ScriptedDisplay>(screenFile, history != nullptr ? history : "");
    machine->keyboard = std::make_unique<ScriptedKeyboard>();
    machine->clock = std::make_unique<SystemClock>(true);
  } else {
    machine->session = std::make_unique<TerminalSession>();
    machine->display = std::make_unique<TerminalDisplay>(*machine->session);
    machine->keyboard = std::make_unique<TerminalKeyboard>();
    machine->clock = std::make_unique<SystemClock>(false);
  }
  return machine;
}

// The way out after an error nothing caught: files closed, the last screen kept, the terminal
// restored, then the report.
int endWithReport(const char* moduleName, Machine* machine, Frame* frame, const char* what) {
  if (frame != nullptr) {
    frame->closeAllQuietly();
    try {
      frame->console().present(Moment::kExit);
    } catch (...) {
      // The report below matters more than the last screen.
    }
  }
  if (machine != nullptr) machine->restore();
  const bool onTerminal = ::isatty(2) != 0;
  std::fprintf(stderr, "%s%s: %s\n", onTerminal ? "\r\n" : "", moduleName, what);
  return 1;
}

}  // namespace

int runModule(const char* moduleName, ModuleBody body) {
  std::unique_ptr<Machine> machine;
  std::optional<Frame> frame;
  try {
    try {
      FolderLock::acquire();
    } catch (const FolderInUse& inUse) {
      // Refused before the screen or any file was touched: the other chain goes on undisturbed.
      std::fprintf(stderr, "%s: %s\n", moduleName, inUse.what());
      return 1;
    }
    // Under the lock no other program works in this folder.
    machine = openMachine();
    frame.emplace(moduleName, machine->platform());
    frame->moduleStartup();
    body(*frame);
    // Every module ends by starting a program or leaving for the system; one whose steps simply
    // end leaves the same way.
    frame->closeAll();
    frame->console().present(Moment::kExit);
    machine->restore();
    return 0;
  } catch (const ExitToSystem& exit) {
    if (machine) machine->restore();
    return exit.status;
  } catch (const std::exception& error) {
    return endWithReport(moduleName, machine.get(), frame ? &*frame : nullptr, error.what());
  } catch (...) {
    return endWithReport(moduleName, machine.get(), frame ? &*frame : nullptr, "an unexpected failure");
  }
}

}  // namespace kiv
