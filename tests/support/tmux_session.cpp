/*
 * Runs a command in a detached tmux server of its own and reads back what the pane shows. Each
 * request goes through tmux(), which names the session's socket_. capture() turns the pane's text
 * and colour sequences into rows of cells, and screenAt() cuts the 25 by 80 screen out of them as
 * a ScreenFile, which the tests can compare with an expected one. The waiting functions poll
 * through waitUntil(), since the program draws in its own time.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// ANSI colour numbers back to the PC's.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours as 24-bit values, in its own order.
constexpr long kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Only an exact match counts: 0xAA5500 gives 6. Any other value gives -2, kept apart from the -1
// of the terminal's default colour.
int pcColourOf(long rgb) {
  for (int colour = 0; colour < 16; ++colour) {
    if (kPcRgb[colour] == rgb) return colour;
  }
  return -2;
}

std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One value tmux printed, without the line end and blanks after it.
std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Throws only when the pipe cannot be opened. The command's exit status is not passed on, so a
// failure shows only in the text returned.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> block;
  std::size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), pipe)) > 0) output.append(block.data(), n);
  ::pclose(pipe);
  return output;
}

// Changes the pen in place by the codes in order, so that attributes not named stay as they were:
// "1;33" sets bold and foreground 6, and leaves the background alone. Codes not listed here are
// passed over.
void applySgr(const std::string& parameters, ShownCell& pen) {
  std::vector<int> codes;
  std::size_t i = 0;
  while (i <= parameters.size()) {
    // A missing number counts as 0. The loop runs while i <= size, so even empty parameters give
    // one code, 0, the reset.
    const std::size_t end = std::min(parameters.find(';', i), parameters.size());
    codes.push_back(end > i ? std::stoi(parameters.substr(i, end - i)) : 0);
    i = end + 1;
  }
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int code = codes[k];
    if (code == 0) {
      pen = ShownCell{};
      pen.foreground = pen.background = -1;
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 5) {
      pen.blink = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code >= 30 && code <= 37) {
      pen.foreground = kPcColour[code - 30];
      pen.foregroundRgb = -1;
    } else if (code == 39) {
      pen.foreground = -1;
      pen.foregroundRgb = -1;
    } else if (code >= 40 && code <= 47) {
      pen.background = kPcColour[code - 40];
      pen.backgroundRgb = -1;
    } else if (code == 49) {
      pen.background = -1;
      pen.backgroundRgb = -1;
    } else if (code >= 90 && code <= 97) {
      // The bright colours are the upper eight of the PC's: 91 gives 8 + kPcColour[1] = 12.
      pen.foreground = 8 + kPcColour[code - 90];
      pen.foregroundRgb = -1;
    } else if ((code == 38 || code == 48) && k + 4 < codes.size() && codes[k + 1] == 2) {
      // 38;2;170;85;0 packs to 0xAA5500, colour 6. The value itself is kept as well, so that a
      // colour outside the sixteen can still be told.
      const long rgb = (static_cast<long>(codes[k + 2]) << 16) | (codes[k + 3] << 8) | codes[k + 4];
      if (code == 38) {
        pen.foreground = pcColourOf(rgb);
        pen.foregroundRgb = rgb;
      } else {
        pen.background = pcColourOf(rgb);
        pen.backgroundRgb = rgb;
      }
      // The four numbers after the code are used up; read as codes of their own, a colour part of
      // 5 would switch blinking on.
      k += 4;
    } else if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
      const int index = codes[k + 2];
      // Palette entries 0 to 7 are in ANSI order and 8 to 15 are their bright forms, so 9 gives
      // 12; the entries above have no PC number here and give -2.
      const int pc = index < 8 ? kPcColour[index] : index < 16 ? 8 + kPcColour[index - 8] : -2;
      if (code == 38) {
        pen.foreground = pc;
        pen.foregroundRgb = -1;
      } else {
        pen.background = pc;
        pen.backgroundRgb = -1;
      }
      k += 2;
    }
  }
}

}  // namespace

// The process id and the clock make the socket name, so that sessions open at the same time each
// talk to their own server.
TmuxSession::TmuxSession(const std::string& command, int columns, int rows)
    : socket_("kiv-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
      columns_(columns),
      rows_(rows) {
  // The status line is off from the start, so the pane has the whole window.
  const std::string config = std::filesystem::temp_directory_path() / (socket_ + ".conf");
  std::FILE* file = std::fopen(config.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write " + config);
  std::fputs(
      "set -g status off\nset -g default-terminal tmux-256color\n"
      "set-environment -g LANG C.UTF-8\nset-environment -gu LC_ALL\nset-environment -gu LC_CTYPE\n"
      "set-environment -gu COLORTERM\nset-environment -gu KIV_COLOURS\n",
      file);
  home_ = std::filesystem::temp_directory_path() / (socket_ + "-home");
  std::filesystem::create_directory(home_);
  // These names lie in the newly made home, so the command does not pick up the user's own
  // settings or print server.
  std::fputs(
      ("set-environment -g HOME " + quote(home_) + "\nset-environment -g XDG_CONFIG_HOME " + quote(home_ + "/config") +
       "\nset-environment -g CUPS_SERVER " + quote(home_ + "/no-print-service") + "\n")
          .c_str(),
      file);
  std::fclose(file);
  // This first request starts the server, the moment at which -f is read; -d needs no terminal, so
  // the size has to be given.
  tmux("-f " + config + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       quote(command));
  // The server has read its configuration by the time new-session returns.
  std::filesystem::remove(config);
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  // With an error code remove_all reports a failure instead of throwing, which must not happen out
  // of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

std::string TmuxSession::tmux(const std::string& arguments) {
  // -u: the pane's text is UTF-8 whatever the locale of the tests.
  return run("tmux -u -L " + socket_ + " " + arguments + " 2>&1");
}

// The keys go unquoted, so they are tmux's key names, several with blanks between them, and
// characters special to the shell need quoting by the caller.
void TmuxSession::sendKeys(const std::string& keys) { tmux("send-keys " + keys); }

// With -l the text is taken letter by letter: "Enter" types five letters and does not press the
// key.
void TmuxSession::type(const std::string& text) { tmux("send-keys -l " + quote(text)); }

std::string TmuxSession::text() { return tmux("capture-pane -p"); }

// Two shells read this: the inner quotes protect the path in the shell tmux starts for cat, the
// outer ones protect the whole command in the shell of popen.
void TmuxSession::recordOutput(const std::string& path) { tmux("pipe-pane -o " + quote("cat >> " + quote(path))); }

std::string TmuxSession::panePid() { return withoutTrailingBlanks(tmux("list-panes -F '#{pane_pid}'")); }

std::string TmuxSession::paneTty() { return withoutTrailingBlanks(tmux("display -p '#{pane_tty}'")); }

// Goes through the capture once: a line end closes the row, a colour sequence changes the pen, and
// any other character becomes a cell in the pen's colours. The pen is not reset at a line end, so
// colours carry over to the next row.
std::vector<std::vector<ShownCell>> TmuxSession::capture() {
  const std::string text = tmux("capture-pane -p -e -N");
  std::vector<std::vector<ShownCell>> rows;
  ShownCell pen;
  pen.foreground = pen.background = -1;
  std::vector<ShownCell> row;
  std::u32string glyphs;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      // A byte from 0x40 to 0x7e ends the sequence. Only those ending in m set colours; the others
      // are skipped whole.
      if (end < text.size() && text[end] == 'm') applySgr(text.substr(i + 2, end - i - 2), pen);
      i = end + 1;
    } else {
      // The first byte tells the length and gives the top bits; each later byte adds six. E2 95 91
      // goes 0x2, 0x95, 0x2551.
      const int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      ShownCell cell = pen;
      cell.character = value;
      row.push_back(cell);
      i += static_cast<std::size_t>(length);
    }
  }
  if (!row.empty()) rows.push_back(row);
  // tmux leaves out trailing blanks: fill every row up to the full width.
  for (auto& r : rows) {
    // A window narrower than 80 columns still gives rows of 80 cells; one of 100 gives 100.
    while (r.size() < 80 || r.size() < static_cast<std::size_t>(columns_)) {
      ShownCell blank;
      blank.foreground = blank.background = -1;
      r.push_back(blank);
    }
  }
  return rows;
}

// Rows count from 1; a row outside the capture gives an empty string.
std::string TmuxSession::rowText(int row) {
  const auto rows = capture();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  std::u32string text;
  for (const ShownCell& cell : rows[static_cast<std::size_t>(row - 1)]) text.push_back(cell.character);
  return utf8(text);
}

// The rows are parted by line ends in this text, so the wanted words must stand on one row.
bool TmuxSession::waitForText(const std::string& wanted) {
  return waitUntil([&] { return tmux("capture-pane -p").find(wanted) != std::string::npos; });
}

bool TmuxSession::showsTheMainMenu(const std::string& prompt) {
  // Stands for rows 7 to 21 of the screen. The first entry stays empty, so the menu's lines begin
  // on row 8, and entries past the last line demand blank rows. There is room for 14 lines.
  std::vector<std::string> expected(15);
  const std::vector<std::string> lines = mainMenuLines();
  for (std::size_t i = 0; i < lines.size(); ++i) expected[i + 1] = "   " + lines[i];
  // The screen's rows where screen() finds them, each without its blanks at the end.
  const ScreenFile shown = screen();
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = shown.row(row);
    // On a blank row the search gives npos, and npos + 1 is 0, so the row becomes empty.
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  if (std::none_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("MANUFACTURERS' CATALOGUE DATABASE") != std::string::npos;
      })) {
    return false;
  }
  // The prompt stands alone on its line: blanks or the box's edges on either side of it.
  const std::string& line = rows[22];
  const std::size_t at = line.find(prompt);
  const auto edge = [](std::string_view side) { return side.starts_with(" ") || side.starts_with("\u2551"); };
  // The box's edge takes three bytes in UTF-8, hence the look three bytes back; at >= 3 keeps both
  // looks inside the line.
  const bool alone = at != std::string::npos && at >= 3 &&
                     (line.compare(at - 1, 1, " ") == 0 || line.compare(at - 3, 3, "\u2551") == 0) &&
                     edge(std::string_view(line).substr(at + prompt.size()));
  return std::vector<std::string>(rows.begin() + 6, rows.begin() + 21) == expected && alone;
}

// capture() fills rows up to columns_, so the new size is noted along with the request.
void TmuxSession::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  // tmux puts off a resize that comes soon after another (a size changed and changed back may
  // wait for a later one): the size is awaited where the programs read it, on the pane's terminal.
  const int terminal = ::open(paneTty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return;
  // The result is not passed on: after thirty seconds resize() returns even if the terminal never
  // took the size.
  waitUntil([&] {
    struct winsize size {};
    return ::ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col == columns && size.ws_row == rows;
  });
  ::close(terminal);
}

ScreenFile TmuxSession::screen() { return screenAt(screenTop(), screenLeft()); }

// top and left count the window's rows and columns before the screen, from 0. Cells the capture
// does not reach keep the values of blankScreen().
ScreenFile TmuxSession::screenAt(int top, int left) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto rows = capture();
  ScreenFile screen = blankScreen();
  const auto above = static_cast<std::size_t>(top);
  const auto before = static_cast<std::size_t>(left);
  for (std::size_t r = 0; r < 25 && above + r < rows.size(); ++r) {
    for (std::size_t c = 0; c < 80 && before + c < rows[above + r].size(); ++c) {
      const ShownCell& cell = rows[above + r][before + c];
      screen.text[r][c] = cell.character;
      // An x equals no hex digit, so default colours, colours outside the sixteen and bold text
      // cannot pass for a PC colour in a comparison. Blinking goes into the background's high bit,
      // as 6 | 8 = e.
      screen.foregrounds[r][c] = cell.foreground < 0 || cell.bold ? 'x' : kHex[cell.foreground];
      screen.backgrounds[r][c] =
          cell.background < 0 || cell.background > 7 ? 'x' : kHex[cell.background | (cell.blink ? 8 : 0)];
    }
  }
  std::istringstream cursor(tmux("display -p '#{cursor_y} #{cursor_x} #{cursor_flag}'"));
  int shown = 0;
  cursor >> screen.cursorRow >> screen.cursorColumn >> shown;
  // tmux counts the cursor from 0 in the window, ScreenFile from 1 in the screen: with top 5,
  // window row 5 becomes 1.
  screen.cursorRow += 1 - top;
  screen.cursorColumn += 1 - left;
  screen.cursorShown = shown != 0;
  return screen;
}

std::string TmuxSession::outsideTheScreen() { return outsideTheScreenAt(screenTop(), screenLeft()); }

// Lists the cells around the screen that hold a character or a colour, as "row,column " counted
// from 1 in the window; empty when there are none.
std::string TmuxSession::outsideTheScreenAt(int top, int left) {
  std::string out;
  const auto rows = capture();
  const auto above = static_cast<std::size_t>(top);
  const auto before = static_cast<std::size_t>(left);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool screenRow = r >= above && r < above + 25;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (screenRow && c >= before && c < before + 80) continue;
      const ShownCell& cell = rows[r][c];
      if (cell.character != U' ' || cell.foreground != -1 || cell.background != -1) {
        out += std::to_string(r + 1) + "," + std::to_string(c + 1) + " ";
      }
    }
  }
  return out;
}

// A file not there yet reads as "" and is waited for. One finished line is enough, even if more
// are to follow.
bool waitForLines(const std::string& path) {
  return waitUntil([&] { return readWholeFile(path).ends_with('\n'); });
}

// The letter is sent only once the list of ports shows, so that it is not typed into the screen
// before it.
bool choosePrinterPort(TmuxSession& tmux, const std::string& letter) {
  tmux.sendKeys("A");
  if (!tmux.waitForText("LPT 1")) return false;
  tmux.sendKeys(letter);
  // Both signs are needed: while the screen is being redrawn, the list may be gone before the menu
  // is back.
  return waitUntil([&] {
    const std::string shown = tmux.text();
    return shown.find("LPT 1") == std::string::npos && shown.find("RETURN TO MAIN MENU") != std::string::npos;
  });
}

}  // namespace kiv::testing
