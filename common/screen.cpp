/*
 * Turns a module's colour numbers into a cell's: foreground 20 becomes 4 blinking, background 9
 * becomes 1.
 */
#include "screen.h"

namespace kiv {

Cell styledCell(std::uint8_t character, Colours colours) {
  Cell cell;
  cell.character = character;
  cell.foreground = static_cast<std::uint8_t>(colours.foreground & 15);
  cell.blink = colours.foreground >= 16;
  cell.background = static_cast<std::uint8_t>(colours.background & 7);
  return cell;
}

}  // namespace kiv
