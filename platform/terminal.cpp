#include "terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "chain_handoff.h"
#include "ending_signals.h"
#include "error.h"
#include "system_file_system.h"

namespace kiv {
namespace {

// While the module is busy the terminal is written at most this often.
constexpr auto kBatchInterval = std::chrono::milliseconds(33);
constexpr char kEnterAlternateScreen[] = "\x1b[?1049h";
// The restore sequence until the display sets its own: default colours, the cursor shown.
constexpr const char* kPlainRestore = "\x1b[0m\x1b[?25h";
// Cleared before it is left: when the window changed size meanwhile, tmux reflows the alternate
// screen's rows to the shell screen's old width on the way out, and full rows that wrap there
// would push the shell's text down. A terminal without an alternate screen is left blank, its
// cursor at the top.
constexpr char kLeaveAlternateScreen[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?1049l";

// What puts the terminal back, where the signal handlers reach it: plain data, set before the
// handlers are installed.
struct RestoreState {
  struct termios saved;  // the settings the chain started with, put back on the way out
  struct termios raw;    // this program's own, put back after a suspension
  bool haveSaved = false;
  char sequence[64];  // written first: the colours and cursor the shell expects
  std::size_t sequenceLength = 0;
  volatile sig_atomic_t restored = 1;
  volatile sig_atomic_t inAlternate = 0;
};
RestoreState gTerminal;
volatile sig_atomic_t gRepaint = 0;
// The pipe that wakes a key wait when the window changes or the program is continued.
int gNewsRead = -1;
int gNewsWrite = -1;

// Async-signal-safe, as the system file system's whole write is without a watch.
void writeAll(int fd, const char* data, std::size_t length) noexcept {
  std::size_t written = 0;
  systemFileSystem().writeAll(fd, std::string_view(data, length), written);
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restoreTerminal() noexcept {
  if (gTerminal.restored) return;
  gTerminal.restored = 1;
  writeAll(1, gTerminal.sequence, gTerminal.sequenceLength);
  if (gTerminal.inAlternate) {
    writeAll(1, kLeaveAlternateScreen, sizeof kLeaveAlternateScreen - 1);
    gTerminal.inAlternate = 0;
  }
  if (gTerminal.haveSaved) ::tcsetattr(0, TCSANOW, &gTerminal.saved);
}

void tellNews() noexcept {
  gRepaint = 1;
  if (gNewsWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gNewsWrite, &byte, 1);  // a full pipe has news already
  }
}

void onRepaintNeeded(int) {
  const int saved = errno;
  tellNews();
  errno = saved;
}

void onSuspend(int) {
  const int saved = errno;
  const bool alternate = gTerminal.inAlternate != 0;
  // A program that has put the terminal back is on its way out: continued, it leaves it so.
  const bool restoredBefore = gTerminal.restored != 0;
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
  if (!restoredBefore) {
    ::tcsetattr(0, TCSANOW, &gTerminal.raw);
    if (alternate) {
      writeAll(1, kEnterAlternateScreen, sizeof kEnterAlternateScreen - 1);
      gTerminal.inAlternate = 1;
    }
    gTerminal.restored = 0;
  }
  tellNews();
  errno = saved;
}

// The settings made sane as `stty sane` makes them; the speeds and the rest stay.
struct termios madeSane(struct termios t) {
  t.c_cflag |= CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | INLCR | IGNCR | IXOFF | IUCLC | IXANY);
  t.c_iflag |= BRKINT | ICRNL | IMAXBEL;
  t.c_oflag &= ~static_cast<tcflag_t>(OLCUC | OCRNL | ONOCR | ONLRET | OFILL | OFDEL | NLDLY | CRDLY | TABDLY | BSDLY |
                                      VTDLY | FFDLY);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHONL | NOFLSH | XCASE | TOSTOP | ECHOPRT);
  t.c_lflag |= ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  const struct {
    int index;
    cc_t value;
  } characters[] = {{VINTR, 3},   {VQUIT, 28},    {VERASE, 127}, {VKILL, 21}, {VEOF, 4},      {VEOL, 0},
                    {VEOL2, 0},   {VSTART, 17},   {VSTOP, 19},   {VSUSP, 26}, {VREPRINT, 18}, {VWERASE, 23},
                    {VLNEXT, 22}, {VDISCARD, 15}, {VMIN, 1},     {VTIME, 0}};
  for (const auto& c : characters) t.c_cc[c.index] = c.value;
  return t;
}

void install(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction previous {};
  ::sigaction(signal, nullptr, &previous);
  // A signal the program was started to ignore (nohup, a background job) stays ignored.
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

TerminalSession::TerminalSession() {
  if (!::isatty(0)) {
    throw Error(ErrorKind::kTerminal, "standard input is not a terminal (for a scripted console, set KIV_SCREEN_FILE)");
  }
  if (!::isatty(1)) throw Error(ErrorKind::kTerminal, "standard output is not a terminal");
  // The settings the chain started with come first: a program started by another finds the
  // terminal raw and in the alternate screen, and every way out from here on, a refusal too,
  // must put the shell's screen and settings back.
  // Settings handed down that are not this terminal's or not sane count for none, and this
  // program begins a chain. It may have been started by one whose terminal is raw now: then the
  // way out leaves sane settings, not the raw ones found.
  const bool anyHandedDown = terminalSettingsOffered();
  const std::optional<struct termios> handedDown = receiveTerminalSettings();
  startsChain_ = !handedDown;
  if (handedDown) {
    gTerminal.saved = *handedDown;
  } else {
    if (::tcgetattr(0, &gTerminal.saved) != 0)
      throwSystemError("terminal", "read its settings", errno, ErrorKind::kTerminal);
    if (anyHandedDown && !saneTerminalSettings(gTerminal.saved)) gTerminal.saved = madeSane(gTerminal.saved);
    handDownTerminalSettings(gTerminal.saved);
  }
  gTerminal.haveSaved = true;
  gTerminal.inAlternate = startsChain_ ? 0 : 1;
  // The first program has written nothing yet; a terminal it refuses gets no escape codes.
  setRestoreSequence(startsChain_ ? "" : kPlainRestore);
  gTerminal.restored = 0;
  try {
    const char* term = std::getenv("TERM");
    // Every screen is drawn by placing the cursor; a terminal that cannot do it shows nonsense.
    if (term == nullptr || *term == '\0') {
      throw Error(
          ErrorKind::kTerminal,
          "TERM is not set: the catalogue needs a terminal that can place the cursor (such as xterm), named in TERM");
    }
    if (std::strcmp(term, "dumb") == 0) {
      throw Error(ErrorKind::kTerminal,
                  "the terminal (TERM=dumb) cannot place the cursor: the catalogue needs one that can, such as xterm");
    }
    shape_ = std::strncmp(term, "linux", 5) == 0 ? CursorShape::kLowerHalf : CursorShape::kUnderline;
    colours_ = chooseColourMode(std::getenv("KIV_COLOURS"), std::getenv("COLORTERM"));
    place_ = chooseScreenPlace(std::getenv("KIV_SCREEN_PLACE"));
    gTerminal.raw = gTerminal.saved;
    gTerminal.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    gTerminal.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays on: Ctrl-C remains an interrupt.
    gTerminal.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    gTerminal.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    gTerminal.raw.c_cflag |= CS8;
    gTerminal.raw.c_cc[VMIN] = 1;
    gTerminal.raw.c_cc[VTIME] = 0;
    int news[2];
    if (::pipe2(news, O_CLOEXEC | O_NONBLOCK) != 0)
      throwSystemError("terminal", "make the pipe for its news", errno, ErrorKind::kTerminal);
    gNewsRead = news[0];
    gNewsWrite = news[1];
    // An ending signal puts the terminal back too (after the temporary files).
    setTerminalRestore(restoreTerminal);
    handleEndingSignals();
    install(SIGTSTP, onSuspend);
    // A resize comes often and only sets a flag: the key wait learns of it through the pipe, and
    // no read or write elsewhere (a printer, the print service) is cut short by it.
    install(SIGWINCH, onRepaintNeeded, SA_RESTART);
    // Continued after a stop that Ctrl-Z did not bring (kill -STOP, a debugger): the shell may
    // have written over the screen meanwhile.
    install(SIGCONT, onRepaintNeeded, SA_RESTART);
    // TCSANOW, not TCSAFLUSH: keys typed ahead (also while the previous program exec'd) stay.
    if (::tcsetattr(0, TCSANOW, &gTerminal.raw) != 0)
      throwSystemError("terminal", "switch to raw mode", errno, ErrorKind::kTerminal);
    if (startsChain_) {
      setRestoreSequence(kPlainRestore);
      gTerminal.inAlternate = 1;
      writeAll(1, kEnterAlternateScreen, sizeof kEnterAlternateScreen - 1);
    }
  } catch (...) {
    restoreTerminal();
    throw;
  }
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::setRestoreSequence(const std::string& sequence) {
  const std::size_t length = std::min(sequence.size(), sizeof gTerminal.sequence);
  std::memcpy(gTerminal.sequence, sequence.data(), length);
  gTerminal.sequenceLength = length;
}

void TerminalSession::restore() noexcept {
  // A signal that ends or stops the program waits until the terminal is back: its handler would
  // find the restore begun (on a slow terminal, waiting in a write) and leave the rest undone.
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (int signal : kEndingSignals) sigaddset(&held, signal);
  sigaddset(&held, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  restoreTerminal();
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool TerminalSession::takeRepaintNeeded() {
  if (!gRepaint) return false;
  gRepaint = 0;
  return true;
}

int TerminalSession::newsDescriptor() const { return gNewsRead; }

void TerminalSession::drainNews() {
  char block[64];
  while (::read(gNewsRead, block, sizeof block) > 0) {
  }
}

void TerminalSession::waitForNews(int milliseconds) {
  struct pollfd wait{gNewsRead, POLLIN, 0};
  if (::poll(&wait, 1, milliseconds) > 0) drainNews();
}

WindowSize TerminalSession::windowSize() const {
  struct winsize size{};
  // A terminal that tells no size (a serial line) is taken to be large enough.
  if (::ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {kColumns, kRows};
  return {size.ws_col, size.ws_row};
}

ColourMode chooseColourMode(const char* setting, const char* colorTerm) {
  if (setting == nullptr || *setting == '\0') {
    const bool deep =
        colorTerm != nullptr && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0);
    return deep ? ColourMode::kExact : ColourMode::kTerminalPalette;
  }
  if (std::strcmp(setting, "exact") == 0) return ColourMode::kExact;
  if (std::strcmp(setting, "terminal") == 0) return ColourMode::kTerminalPalette;
  throw Error(ErrorKind::kTerminal,
              "KIV_COLOURS=" + visibleText(setting) +
                  " is not a colour choice: it may be exact (the old screen's colours), terminal (the terminal's own) "
                  "or unset (exact where COLORTERM is truecolor or 24bit)");
}

ScreenPlace chooseScreenPlace(const char* setting) {
  if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "centre") == 0) return ScreenPlace::kCentred;
  if (std::strcmp(setting, "top-left") == 0) return ScreenPlace::kTopLeft;
  throw Error(ErrorKind::kTerminal, "KIV_SCREEN_PLACE=" + visibleText(setting) +
                                        " is not a place for the screen: it may be centre (the middle of a larger "
                                        "window, as when unset) or top-left (its top-left corner)");
}

ScreenPlacement placeScreen(WindowSize window, ScreenPlace place) {
  if (place == ScreenPlace::kTopLeft || !window.holdsScreen()) return {window, 0, 0};
  return {window, (window.rows - kRows) / 2, (window.columns - kColumns) / 2};
}

void restoreTerminalHandedDown() noexcept {
  if (!receiveTerminalSettings()) return;
  try {
    // The session and display of any program, left at once: the restore sequence, the alternate
    // screen left, the chain's settings put back.
    TerminalSession session;
    TerminalDisplay display(session);
    session.restore();
  } catch (...) {
    // A session that cannot be had has put the terminal back itself.
  }
}

std::string localeCharacterSet() {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string characterSet = ::nl_langinfo(CODESET);
    // The rest of the program keeps the C locale's rules for characters.
    std::setlocale(LC_CTYPE, previous.c_str());
    return characterSet;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const char* dot = std::strchr(value, '.');
    if (dot == nullptr) break;
    std::string characterSet(dot + 1);
    characterSet = characterSet.substr(0, characterSet.find('@'));
    return isUtf8CharacterSet(characterSet) ? "UTF-8" : characterSet;
  }
  return "ANSI_X3.4-1968";
}

TerminalDisplay::TerminalDisplay(TerminalSession& session)
    : session_(session),
      encoder_(session.cursorShape(), glyphsForCharacterSet(localeCharacterSet()), session.colourMode()),
      shared_(session.startsChain()),
      schedule_(kBatchInterval) {
  session_.setRestoreSequence(encoder_.restoreSequence());
  out_.reserve(16384);
}

Screen TerminalDisplay::initialScreen() {
  Screen screen = shared_.load();
  const WindowSize window = session_.windowSize();
  const ScreenPlacement placement = placeScreen(window, session_.screenPlace());
  if (shared_.inherited() && shared_.paintedAt() == placement) {
    // The terminal shows what the program before this one left, where this one would put it.
    encoder_.placeAt(placement.top, placement.left);
    encoder_.assumeShown(screen);
    painted_ = placement;
  } else if (shared_.inherited() || session_.startsChain() || !window.holdsScreen()) {
    // A new chain's alternate screen is blank in the terminal's own colours, not the model's;
    // a window that changed while the program before this one ended has not been repainted, nor
    // has a screen that the program before put elsewhere.
    paintWhole(screen);
  } else {
    // The chain goes on, but its screen could not be read: what the terminal shows stays, and
    // this program draws over it where the program before it put the screen in this window.
    encoder_.placeAt(placement.top, placement.left);
  }
  return screen;
}

void TerminalDisplay::catchUp() {
  if (screen_ != nullptr) present(*screen_, Moment::kEcho);
}

WindowSize TerminalDisplay::waitForRoom() {
  WindowSize noticeShownFor{};
  for (;;) {
    // News is taken before the size is asked: a change after that brings another repaint, and
    // one before it is painted for now.
    const bool news = session_.takeRepaintNeeded();
    const WindowSize window = session_.windowSize();
    if (window.holdsScreen()) return window;
    // Shown again after a return from a suspension, which gave the screen to the shell.
    if (news || !(window == noticeShownFor)) {
      send("\x1b[0m\x1b[2J\x1b[HPlease enlarge the window to 80 x 25 (it is " + std::to_string(window.columns) + " x " +
           std::to_string(window.rows) + ").");
      noticeShownFor = window;
    }
    // The size is asked again now and then, in case news of a change was lost.
    session_.waitForNews(1000);
  }
}

void TerminalDisplay::paintWhole(Screen& screen) {
  painted_ = placeScreen(waitForRoom(), session_.screenPlace());
  // The whole window is cleared in the terminal's own colours first: the notice, the edges of a
  // larger window and whatever the shell showed meanwhile go. The screen then goes where it
  // belongs in this window, and nothing more is written around it until the next repaint.
  out_.clear();
  out_ += "\x1b[0m\x1b[2J";
  encoder_.placeAt(painted_.top, painted_.left);
  screen.dirty.set();
  encoder_.encode(screen, true, out_);
  send(out_);
}

void TerminalDisplay::present(Screen& screen, Moment moment) {
  screen_ = &screen;
  if (session_.takeRepaintNeeded()) {
    // Back from a suspension (the shell may have written anything), or the window changed.
    paintWhole(screen);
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
  if (moment == Moment::kExec) shared_.store(screen, painted_);
  if (moment == Moment::kExit) session_.restore();
}

void TerminalDisplay::send(const std::string& bytes) {
  // A terminal that takes nothing for now (standard output left non-blocking by another program)
  // is waited on.
  std::size_t written = 0;
  if (systemFileSystem().writeAll(1, bytes, written) != 0) {
    throwSystemError("terminal", "write", errno, ErrorKind::kScreen);
  }
}

std::optional<Key> TerminalKeyboard::readKey() { return decoder_.next(); }

std::optional<std::uint8_t> TerminalKeyboard::next() {
  for (;;) {
    // A key, or news of the window: that repaints at once, without waiting for the key.
    struct pollfd ready[2] = {{0, POLLIN, 0}, {session_.newsDescriptor(), POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throwSystemError("terminal", "wait for a key", errno, ErrorKind::kKeyboard);
    }
    if ((ready[1].revents & POLLIN) != 0) {
      session_.drainNews();
      display_.catchUp();
      continue;
    }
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
    throwSystemError("terminal", "read a key", errno, ErrorKind::kKeyboard);
  }
}

std::optional<std::uint8_t> TerminalKeyboard::nextWithin(int milliseconds) {
  if (systemFileSystem().awaitReady(0, Ready::kToRead, std::chrono::milliseconds(milliseconds)) <= 0) {
    return std::nullopt;
  }
  return next();
}

}  // namespace kiv
