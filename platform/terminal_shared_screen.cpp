#include "terminal_shared_screen.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kiv {
namespace {

constexpr const char* kScreenVariable = "KIV_TERMINAL_SCREEN";
constexpr char kMagic[8] = {'K', 'I', 'V', 'S', 'C', 'R', 'N', '1'};

}  // namespace

// Plain bytes and fixed-size numbers only: the next program reads them as they lie.
struct SharedScreen::Layout {
  char magic[8];
  std::uint32_t size;
  std::uint16_t windowColumns;
  std::uint16_t windowRows;
  std::int32_t cursorRow;
  std::int32_t cursorColumn;
  std::int32_t foreground;
  std::int32_t background;
  std::uint8_t cursorVisible;
  std::uint8_t cursorVisibilitySet;
  std::uint8_t cells[kRows * kColumns][4];  // character, foreground, background, blink
};

namespace {

// The descriptor named in the environment, if it is open on a file the size of a screen.
int inheritedDescriptor(std::size_t size) {
  const char* text = std::getenv(kScreenVariable);
  if (text == nullptr) return -1;
  int fd = -1;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, fd);
  if (error != std::errc() || rest != end || fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(size)) return -1;
  return fd;
}

void* map(int fd, std::size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

SharedScreen::SharedScreen(bool startChain) {
  if (!startChain) {
    const int fd = inheritedDescriptor(sizeof(Layout));
    if (fd >= 0) {
      if (void* memory = map(fd, sizeof(Layout))) {
        layout_ = static_cast<Layout*>(memory);
        mapped_ = true;
        inherited_ = std::memcmp(layout_->magic, kMagic, sizeof kMagic) == 0 && layout_->size == sizeof(Layout);
        if (!inherited_) {
          ::munmap(layout_, sizeof(Layout));
          layout_ = nullptr;
          mapped_ = false;
        }
      }
    }
  }
  if (layout_ != nullptr) return;
  // A new chain, or a chain that handed nothing usable down: a new memory file for the programs
  // after this one. It is not closed on exec, so they inherit it.
  const int fd = ::memfd_create("kiv-screen", 0);
  if (fd >= 0) {
    if (::ftruncate(fd, sizeof(Layout)) == 0) {
      if (void* memory = map(fd, sizeof(Layout))) {
        layout_ = static_cast<Layout*>(memory);
        mapped_ = true;
        ::setenv(kScreenVariable, std::to_string(fd).c_str(), 1);
      }
    }
    if (!mapped_) ::close(fd);
  }
  if (layout_ == nullptr) layout_ = new Layout{};
  std::memcpy(layout_->magic, kMagic, sizeof kMagic);
  layout_->size = sizeof(Layout);
  store(Screen{}, WindowSize{});
}

SharedScreen::~SharedScreen() {
  if (mapped_) {
    ::munmap(layout_, sizeof(Layout));
  } else {
    delete layout_;
  }
}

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

WindowSize SharedScreen::paintedFor() const { return {layout_->windowColumns, layout_->windowRows}; }

void SharedScreen::store(const Screen& screen, WindowSize paintedFor) {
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
  l.windowColumns = static_cast<std::uint16_t>(paintedFor.columns);
  l.windowRows = static_cast<std::uint16_t>(paintedFor.rows);
}

}  // namespace kiv
