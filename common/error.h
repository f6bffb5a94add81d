// Errors of the suite. File and device operations throw; the frame decides what a failure means.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

// What failed, so that a caller can take up one kind of failure and let the others go on: the
// record editor says a catalogue that cannot be read and goes on, while the end of the keys still
// ends the program.
enum class ErrorKind : std::uint8_t {
  kFile,          // a file of the data folder: the catalogue, a report, a work file, setup.dat
  kScreen,        // showing the screen: the terminal's output, the scripted console's screen file
  kKeyboard,      // reading the keys: the terminal, standard input, and the end of the keys
  kTerminal,      // the terminal itself: none there, its settings, the colours chosen for it
  kLock,          // the lock that keeps a second suite out of the folder
  kProgramStart,  // starting the next program of the chain
  kPrinter,       // a printer on a port: a device, a printer file, a PDF folder or document
  kPrintService,  // the print service and its queues
};

// A failure that ends the module with a report, unless a printing module has armed its
// printer-error handling. what() reads "<subject>: cannot <operation>: <why>", put together here
// and nowhere else; a few failures have words of their own ("no more keys").
class Error : public std::runtime_error {
 public:
  // "<subject>: cannot <operation>: <why>", or "<subject>: cannot <operation>" when why is empty;
  // "<subject>: <why>" when there is no operation, for what is no step refused (the catalogue
  // changed meanwhile, there is no report to print). The subject is shown as visibleText shows
  // it.
  Error(ErrorKind kind, std::string_view subject, std::string_view operation, std::string_view why);
  // A failure in words of its own, not of that form.
  Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  ErrorKind kind() const noexcept { return kind_; }

 private:
  ErrorKind kind_;
};

// How errno is put into words: the system's own ("Is a directory"), or the plain words of the
// hint line in capitals ("IT IS A FOLDER"), where a name that is missing is a missing folder
// (a file is made where it is missing) or, for a device (a path under /dev), a missing device.
enum class CauseWords { kSystem, kPlain, kPlainOfDevice };

// errno in words. The one place errno becomes text.
std::string systemCause(int errnoValue, CauseWords words = CauseWords::kSystem);

// Text from outside (the environment, the command line, a file) as a message may show it on a
// terminal: every control byte as a visible escape, as git and systemd print names they did not
// make: Escape as "\e", any other byte below 32, DEL, a C1 control written in UTF-8 and a byte
// of no UTF-8 as "\x" and two hex digits (BEL is "\x07"). Printable ASCII and whole UTF-8
// characters stay, so a name with accents still reads. The result holds no control byte, so
// showing it twice changes nothing.
std::string visibleText(std::string_view text);

// The failure of a system call on a file (or device) and the operation, e.g.
// "catalog.dat: cannot open for reading: Is a directory"; a file's unless the kind says otherwise.
Error systemError(std::string_view subject, std::string_view operation, int errnoValue,
                  ErrorKind kind = ErrorKind::kFile);
[[noreturn]] void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue,
                                   ErrorKind kind = ErrorKind::kFile);

}  // namespace kiv
