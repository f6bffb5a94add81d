// The printout as the text a queue of the print service renders.
#include "cups_printers.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The line end after a closing form feed goes: printoutAsText cuts two bytes from a printout
// ending in "\f\r\n", so that text alone becomes "\f", while the same bytes before TWO stay whole.
TEST(CupsText, EveryByteBecomesItsGlyphButTheLineAndPageEnds) {
  const struct {
    const char* label;
    // Not a C string, because one case holds a zero byte, which would end it early.
    std::string printout;
    std::string text;
  } cases[] = {
      {"box drawing", "\xC9\xCD\xBB\r\n\xBA\xB0\xB1\xB2\xDB\xBA\r\n\f\r\n", "╔═╗\r\n║░▒▓█║\r\n\f"},
      {"control bytes inside a line", std::string("A\x1B[2J\x07\x09\x00Z\r\n\f\r\n", 12), "A←[2J•○ Z\r\n\f"},
      {"letters beyond ASCII", "\x80\x81\x9C\xE1\xFB\r\n\f\r\n", "Çü£ß√\r\n\f"},
      {"a form feed inside the printout stays", "ONE\r\n\f\r\nTWO\r\n\f\r\n", "ONE\r\n\f\r\nTWO\r\n\f"},
      {"an empty printout", "\f\r\n", "\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(printoutAsText(c.printout), c.text) << c.label;
}

}  // namespace
}  // namespace kiv
