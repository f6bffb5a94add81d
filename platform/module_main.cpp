#include "module_main.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "ending_signals.h"
#include "error.h"
#include "folder_lock.h"
#include "launcher.h"
#include "scripted_console.h"
#include "system_clock.h"
#include "system_file_system.h"
#include "terminal.h"

namespace kiv {
namespace {

// The parts of the machine for one run, scripted or real.
struct Machine {
  explicit Machine(PrinterPorts& ports) : printers(ports) {}

  std::unique_ptr<TerminalSession> session;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  ProgramLauncher launcher;
  std::unique_ptr<SystemClock> clock;
  PrinterPorts& printers;

  Platform platform() { return Platform{*display, *keyboard, launcher, *clock, printers, processFileSystem()}; }
  void restore() noexcept {
    if (session) session->restore();
  }
};

// The printer ports of a program that prints nothing: the modules that print run with the real
// ones (printing_module_main.h), so that the others load no print service, PDF or paper library
// at start. Nothing sends to these; should something try, it fails as a printer fails, with
// nothing taken and no reason of its own for the hint line.
class NoPrinter final : public PrinterDevice {
 public:
  explicit NoPrinter(std::string_view port) : port_(port) {}
  void send(std::string_view, PrintoutProgress&) override {
    throw PrinterFailure(Error(ErrorKind::kPrinter, port_, "send", "this program does not print"),
                         PrinterReason{.port = port_, .destination = {}, .cause = {}});
  }
  void close() override {}

 private:
  std::string port_;
};

class NoPrinterPorts final : public PrinterPorts {
 public:
  std::unique_ptr<PrinterDevice> open(std::string_view port) override { return std::make_unique<NoPrinter>(port); }
};

// KIV_NO_LOCKS=accept: the user takes the risk of changes in a folder that keeps no locks.
bool noLocksAccepted() {
  const char* setting = std::getenv("KIV_NO_LOCKS");
  return setting != nullptr && std::string_view(setting) == "accept";
}

bool scriptedConsole() {
  const char* screenFile = std::getenv("KIV_SCREEN_FILE");
  return screenFile != nullptr && *screenFile != '\0';
}

std::unique_ptr<Machine> openMachine(PrinterPorts& printers) {
  // A printer on a pipe whose reader has gone is a failed write (EPIPE) to show at the prompt,
  // not a signal that ends the module.
  ::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit (ulimit -f) is a failed write to report, as a full disk
  // is, not a signal that ends the program with its files half done.
  ::signal(SIGXFSZ, SIG_IGN);
  handleEndingSignals();
  auto machine = std::make_unique<Machine>(printers);
  if (scriptedConsole()) {
    const char* screenFile = std::getenv("KIV_SCREEN_FILE");
    const char* history = std::getenv("KIV_SCREEN_HISTORY");
    machine->display = std::make_unique<ScriptedDisplay>(screenFile, history != nullptr ? history : "");
    machine->keyboard = std::make_unique<ScriptedKeyboard>();
    machine->clock = std::make_unique<SystemClock>(true);
  } else {
    machine->session = std::make_unique<TerminalSession>();
    auto display = std::make_unique<TerminalDisplay>(*machine->session);
    machine->keyboard = std::make_unique<TerminalKeyboard>(*machine->session, *display);
    machine->display = std::move(display);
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
  // The shell's screen is back with its cursor at the start of a line (where the alternate
  // screen was entered); a terminal without one may have left it anywhere on the line.
  // What failed may name a path or a value from outside: no control byte of it reaches the terminal.
  const bool onTerminal = ::isatty(2) != 0;
  std::fprintf(stderr, "%s%s: %s\n", onTerminal ? "\r" : "", moduleName, visibleText(what).c_str());
  return 1;
}

// The colour choice, the screen's place and the folder without locks, in the help of every program.
constexpr const char* kColoursHelp =
    "\nColours: the old screen's own values where the terminal takes 24-bit colour\n"
    "(COLORTERM=truecolor or 24bit), elsewhere the terminal's palette.\n"
    "KIV_COLOURS=exact or KIV_COLOURS=terminal chooses; any other value is refused.\n"
    "In a window larger than 80 x 25 the screen stands in its middle;\n"
    "KIV_SCREEN_PLACE=top-left keeps it in the top-left corner.\n"
    "\nWhere the folder's file system keeps no locks, every change is refused unless\n"
    "KIV_NO_LOCKS=accept takes the risk that a second suite overwrites it.\n";

#ifndef KIV_VERSION
#define KIV_VERSION "unknown"
#endif

// What every program tells of the printers, after its own description.
constexpr const char* kPrintersHelp =
    "Printers: setup (menu entry I) chooses the port LPT1, LPT2, COM1 or COM2, which\n"
    "stand for /dev/lp0, /dev/lp1, /dev/ttyS0 and /dev/ttyS1. KIV_LPT1, KIV_LPT2,\n"
    "KIV_COM1 and KIV_COM2 map a port to something else:\n"
    "  cups:QUEUE       a queue of the print service (lpstat -p lists them)\n"
    "  cups:            the default queue of the print service\n"
    "  cups-text:QUEUE  a queue, each printout a job of UTF-8 text\n"
    "  cups-raw:QUEUE   a queue, the bytes unchanged (code page 437)\n"
    "  pdf:FOLDER       each printout a new PDF document in that folder\n"
    "  a path           a printer device or named pipe, or a file each printout\n"
    "                   is added to\n"
    "While \"Printing...\" runs, Escape or X stops the printout. When the printer\n"
    "fails, X gives up and any other key tries again; the line below the screen\n"
    "says which port failed, where it leads and why.\n";

// The answer to --help (or -h) or --version; std::nullopt when there are no arguments, the
// program's exit status otherwise.
std::optional<int> answerArguments(const ProgramInfo& program, int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
  const bool help = argument == "--help" || argument == "-h";
  const bool known = help || argument == "--version";
  if (argc > 2 || !known) {
    const std::string unexpected = visibleText(known ? argv[2] : argument);
    std::fprintf(stderr, "%s: unexpected argument '%s' (try '%s --help')\n", program.name, unexpected.c_str(),
                 program.name);
    return 1;
  }
  if (argument == "--version") {
    std::printf("%s (manufacturers' catalogue suite) %s\n", program.name, KIV_VERSION);
  } else {
    std::printf(
        "Usage: %s [-h | --help | --version]\n\n%s\n%s\n"
        "Exit status: 0 when it ends normally, 1 after an error (reported on standard\n"
        "error), 128 + n when signal n ends it (130 for Ctrl-C). See catalog(1).\n",
        program.name, program.about, kPrintersHelp);
    std::fputs(kColoursHelp, stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: standard output: %s\n", program.name, systemCause(errno).c_str());
    return 1;
  }
  return 0;
}

// The module's steps under the folder lock, on the console and with these printers.
int runSteps(const char* moduleName, ModuleBody body, PrinterPorts& printers) {
  std::unique_ptr<Machine> machine;
  std::optional<Frame> frame;
  try {
    FolderAccess access = FolderAccess::kLocked;
    try {
      access = FolderLock::acquire();
    } catch (const FolderRefused& refused) {
      // Refused before the screen or any file was touched: the other chain goes on undisturbed.
      // A program that a chain started ends that chain: the shell gets its terminal back first.
      if (!scriptedConsole()) restoreTerminalHandedDown();
      std::fprintf(stderr, "%s: %s\n", moduleName, visibleText(refused.what()).c_str());
      return 1;
    } catch (...) {
      if (!scriptedConsole()) restoreTerminalHandedDown();
      throw;
    }
    // Under the lock no other program works in this folder.
    machine = openMachine(printers);
    frame.emplace(moduleName, machine->platform());
    // Where the folder keeps no locks a second suite could be saving at the same moment: what
    // only reads goes on, every change is refused, unless the user takes the risk.
    if (access == FolderAccess::kKeepsNoLocks && !noLocksAccepted()) frame->files().refuseChanges(kKeepsNoLocksHint);
    // What a killed run left goes first: under the lock, no other program of the suite is in the
    // middle of a replacement here.
    frame->files().removeStrayTemporaryFiles();
    frame->moduleStartup();
    body(*frame);
    // Every module ends by starting a program or leaving for the system; one whose steps simply
    // end leaves the same way.
    frame->endModule();
    machine->restore();
    return 0;
  } catch (const ChangesRefused& refused) {
    const std::string what = std::string(refused.what()) +
                             " (nothing was changed; KIV_NO_LOCKS=accept lets changes through at the user's own risk)";
    return endWithReport(moduleName, machine.get(), frame ? &*frame : nullptr, what.c_str());
  } catch (const std::exception& error) {
    return endWithReport(moduleName, machine.get(), frame ? &*frame : nullptr, error.what());
  } catch (...) {
    return endWithReport(moduleName, machine.get(), frame ? &*frame : nullptr, "an unexpected failure");
  }
}

}  // namespace

int runModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv) {
  NoPrinterPorts printers;
  return runModule(program, body, argc, argv, printers);
}

int runModule(const ProgramInfo& program, ModuleBody body, int argc, char** argv, PrinterPorts& printers) {
  if (const std::optional<int> status = answerArguments(program, argc, argv)) return *status;
  return runSteps(program.name, body, printers);
}

int runModule(const char* moduleName, ModuleBody body) {
  NoPrinterPorts printers;
  return runSteps(moduleName, body, printers);
}

}  // namespace kiv
