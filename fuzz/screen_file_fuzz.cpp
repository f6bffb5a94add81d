// The screen-file reader on any text: it either refuses the text with an Error or gives a screen
// that, written out and read back, is the same screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error.h"
#include "screen_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copied, so that reading past the text is a fault the sanitizer sees.
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::Screen screen;
  try {
    screen = kiv::parseScreenFile(text);
  } catch (const kiv::Error&) {
    return 0;
  }
  const std::string written = kiv::formatScreenFile(screen);
  kiv::Screen again;
  try {
    again = kiv::parseScreenFile(written);
  } catch (const kiv::Error&) {
    std::abort();  // the reader refuses what the writer wrote
  }
  if (kiv::formatScreenFile(again) != written) std::abort();
  return 0;
}
