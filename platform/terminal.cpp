#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "error.h"

namespace kiv {
namespace {

constexpr const char* kSettingsVariable = "KIV_TERMINAL_SETTINGS";
// While the module is busy the terminal is written at most this often.
constexpr auto kBatchInterval = std::chrono::milliseconds(33);

// State the signal handlers reach: plain data, set before the handlers are installed.
struct termios gSaved;
struct termios gRaw;
bool gHaveSaved = false;
char gRestore[64];
std::size_t gRestoreLength = 0;
volatile sig_atomic_t gRestored = 1;
volatile sig_atomic_t gResumed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPrevious[NSIG];

void writeAll(int fd, const char* data, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restoreTerminal() noexcept {
  if (gRestored) return;
  gRestored = 1;
  writeAll(1, gRestore, gRestoreLength);
  if (gHaveSaved) ::tcsetattr(0, TCSANOW, &gSaved);
}

void onEndingSignal(int signal) {
  const int saved = errno;
  restoreTerminal();
  // Die of the signal as the previous handler (normally the default) would: re-raised while it is
  // blocked here, it is delivered as soon as this handler returns, a fault and a kill alike.
  ::sigaction(signal, &gPrevious[signal], nullptr);
  ::raise(signal);
  errno = saved;
}

void onSuspend(int) {
  const int saved = errno;
  restoreTerminal();
  struct sigaction stop{};
  stop.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(SIGTSTP);  // stops here until continued
  ::sigprocmask(SIG_BLOCK, &unblock, nullptr);
  struct sigaction again{};
  again.sa_handler = onSuspend;
  ::sigaction(SIGTSTP, &again, nullptr);
  ::tcsetattr(0, TCSANOW, &gRaw);
  gRestored = 0;
  gResumed = 1;
  errno = saved;
}

void install(int signal, void (*handler)(int)) {
  ::sigaction(signal, nullptr, &gPrevious[signal]);
  // A signal the program was started to ignore (nohup, a background job) stays ignored.
  if (gPrevious[signal].sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

std::string toHex(const void* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

bool fromHex(const char* hex, void* data, std::size_t size) {
  if (hex == nullptr || std::strlen(hex) != size * 2) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = hex[2 * i + static_cast<std::size_t>(k)];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else {
        return false;
      }
      value = value * 16 + digit;
    }
    bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

}  // namespace

TerminalSession::TerminalSession() {
  if (!::isatty(0)) {
    throw Error("standard input is not a terminal (for a scripted console, set KIV_SCREEN_FILE)");
  }
  if (!::isatty(1)) throw Error("standard output is not a terminal");
  // The settings the chain started with come first: a program started by another finds the
  // terminal raw, and every way out from here on, a refusal too, must put those settings back.
  if (!fromHex(std::getenv(kSettingsVariable), &gSaved, sizeof gSaved)) {
    if (::tcgetattr(0, &gSaved) != 0) throwSystemError("terminal", "read its settings", errno);
    ::setenv(kSettingsVariable, toHex(&gSaved, sizeof gSaved).c_str(), 1);
  }
  gHaveSaved = true;
  setRestoreSequence("\x1b[0m\x1b[?25h");
  gRestored = 0;
  try {
    struct winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && (size.ws_col < kColumns || size.ws_row < kRows)) {
      throw Error("the terminal is " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
                  "; the catalogue needs at least 80 x 25: enlarge the window and start again");
    }
    const char* term = std::getenv("TERM");
    shape_ =
        term != nullptr && std::strncmp(term, "linux", 5) == 0 ? CursorShape::kLowerHalf : CursorShape::kUnderline;
    gRaw = gSaved;
    gRaw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    gRaw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays on: Ctrl-C remains an interrupt.
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    gRaw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    gRaw.c_cflag |= CS8;
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    for (int signal : kEndingSignals) install(signal, onEndingSignal);
    for (int signal : kCrashSignals) install(signal, onEndingSignal);
    install(SIGTSTP, onSuspend);
    // TCSANOW, not TCSAFLUSH: keys typed ahead (also while the previous program exec'd) stay.
    if (::tcsetattr(0, TCSANOW, &gRaw) != 0) throwSystemError("terminal", "switch to raw mode", errno);
  } catch (...) {
    restoreTerminal();
    throw;
  }
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::setRestoreSequence(const std::string& sequence) {
  const std::size_t length = std::min(sequence.size(), sizeof gRestore);
  std::memcpy(gRestore, sequence.data(), length);
  gRestoreLength = length;
}

void TerminalSession::restore() noexcept { restoreTerminal(); }

bool TerminalSession::takeResumed() {
  if (!gResumed) return false;
  gResumed = 0;
  return true;
}

TerminalDisplay::TerminalDisplay(TerminalSession& session)
    : session_(session), encoder_(session.cursorShape()), schedule_(kBatchInterval) {
  session_.setRestoreSequence(encoder_.restoreSequence());
  out_.reserve(16384);
}

Screen TerminalDisplay::initialScreen() {
  // What the previous program left cannot be read back from a terminal; it stays on the
  // terminal, and only what this program writes is sent.
  return Screen{};
}

void TerminalDisplay::present(Screen& screen, Moment moment) {
  if (session_.takeResumed()) {
    // Back from a suspension: the shell may have written anything; paint what the model knows.
    encoder_.forget();
    screen.dirty.set();
    schedule_.sent();
  } else if (moment == Moment::kBusy) {
    if (!schedule_.due()) return;
  } else {
    schedule_.sent();
  }
  out_.clear();
  encoder_.encode(screen, moment != Moment::kBusy, out_);
  if (moment == Moment::kExit) out_ += encoder_.restoreSequence();
  send(out_);
  if (moment == Moment::kExit) session_.restore();
}

void TerminalDisplay::send(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(1, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd wait{1, POLLOUT, 0};
        ::poll(&wait, 1, 1000);
        continue;
      }
      throwSystemError("terminal", "write", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<Key> TerminalKeyboard::readKey() { return decoder_.next(); }

std::optional<std::uint8_t> TerminalKeyboard::next() {
  for (;;) {
    unsigned char byte;
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      struct pollfd wait{0, POLLIN, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    if (errno == EIO) return std::nullopt;  // the terminal has gone away
    throwSystemError("terminal", "read a key", errno);
  }
}

std::optional<std::uint8_t> TerminalKeyboard::nextWithin(int milliseconds) {
  struct pollfd wait{0, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&wait, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return std::nullopt;
  return next();
}

}  // namespace kiv
