#include "terminal_shared_screen.h"

#include <cstdint>
#include <cstring>

#include "chain_handoff.h"
#include "system_file_system.h"

namespace kiv {
namespace {

constexpr char kMagic[8] = {'K', 'I', 'V', 'S', 'C', 'R', 'N', '1'};

}  // namespace

// Plain bytes and fixed-size numbers only: the next program reads them as they lie.
struct SharedScreen::Layout {
  char magic[8];
  std::uint32_t size;
  std::uint16_t windowColumns;
  std::uint16_t windowRows;
  std::uint16_t top;
  std::uint16_t left;
  std::int32_t cursorRow;
  std::int32_t cursorColumn;
  std::int32_t foreground;
  std::int32_t background;
  std::uint8_t cursorVisible;
  std::uint8_t cursorVisibilitySet;
  std::uint8_t cells[kRows * kColumns][4];  // character, foreground, background, blink
};

SharedScreen::SharedScreen(bool startChain) : layout_(new Layout{}), fs_(processFileSystem(FilePart::kTerminalScreen)) {
  if (!startChain) {
    const int fd = receiveScreen(sizeof(Layout));
    if (fd >= 0 && fs_.readAllAt(fd, layout_, sizeof(Layout), 0) == 0) {
      inherited_ = std::memcmp(layout_->magic, kMagic, sizeof kMagic) == 0 && layout_->size == sizeof(Layout);
      if (inherited_) {
        fd_ = fd;
        return;
      }
    }
    *layout_ = Layout{};
  }
  // A new chain, or a chain that handed nothing usable down: a new memory file for the programs
  // after this one. It is not closed on exec, so they inherit it.
  const int fd = fs_.createUnnamed("kiv-screen", 0);
  if (fd >= 0) {
    if (fs_.truncate(fd, sizeof(Layout)) == 0 && fs_.setCloseOnExec(fd, false) == 0) {
      fd_ = fd;
      handDownScreen(fd);
    } else {
      fs_.close(fd);
    }
  }
  std::memcpy(layout_->magic, kMagic, sizeof kMagic);
  layout_->size = sizeof(Layout);
  store(Screen{}, ScreenPlacement{});
}

SharedScreen::~SharedScreen() { delete layout_; }

Screen SharedScreen::load() const {
  // Whatever the bytes say, the model keeps within its ranges.
  Screen screen;
  const Layout& l = *layout_;
  for (int i = 0; i < kRows * kColumns; ++i) {
    Cell& cell = screen.cells[i];
    cell.character = l.cells[i][0];
    cell.foreground = l.cells[i][1] & 15;
    cell.background = l.cells[i][2] & 7;
    cell.blink = l.cells[i][3] != 0;
  }
  if (l.cursorRow >= 1 && l.cursorRow <= kRows) screen.cursorRow = l.cursorRow;
  if (l.cursorColumn >= 1 && l.cursorColumn <= kColumns + 1) screen.cursorColumn = l.cursorColumn;
  screen.cursorVisible = l.cursorVisible != 0;
  screen.cursorVisibilitySet = l.cursorVisibilitySet != 0;
  if (l.foreground >= 0 && l.foreground <= 31 && l.background >= 0 && l.background <= 15) {
    screen.colours = {l.foreground, l.background};
  }
  return screen;
}

ScreenPlacement SharedScreen::paintedAt() const {
  return {{layout_->windowColumns, layout_->windowRows}, layout_->top, layout_->left};
}

void SharedScreen::store(const Screen& screen, ScreenPlacement paintedAt) {
  Layout& l = *layout_;
  for (int i = 0; i < kRows * kColumns; ++i) {
    const Cell& cell = screen.cells[i];
    l.cells[i][0] = cell.character;
    l.cells[i][1] = cell.foreground;
    l.cells[i][2] = cell.background;
    l.cells[i][3] = cell.blink ? 1 : 0;
  }
  l.cursorRow = screen.cursorRow;
  l.cursorColumn = screen.cursorColumn;
  l.cursorVisible = screen.cursorVisible ? 1 : 0;
  l.cursorVisibilitySet = screen.cursorVisibilitySet ? 1 : 0;
  l.foreground = screen.colours.foreground;
  l.background = screen.colours.background;
  l.windowColumns = static_cast<std::uint16_t>(paintedAt.window.columns);
  l.windowRows = static_cast<std::uint16_t>(paintedAt.window.rows);
  l.top = static_cast<std::uint16_t>(paintedAt.top);
  l.left = static_cast<std::uint16_t>(paintedAt.left);
  // A file that takes it no more (cut short, sealed) leaves the next program a stale screen, which
  // it takes for none; this program goes on with its own.
  if (fd_ >= 0) static_cast<void>(fs_.writeAllAt(fd_, layout_, sizeof(Layout), 0));
}

}  // namespace kiv
