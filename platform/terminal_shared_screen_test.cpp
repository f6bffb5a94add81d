/*
 * Checks that a screen stored by one SharedScreen is taken up by the next, and that unusable
 * descriptors give a blank one instead. Both programs of a chain are played within one process,
 * linked only by the environment variable and the open descriptor. Each test therefore clears or
 * sets the variable before it constructs anything.
 */
#include "terminal_shared_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kiv {
namespace {

constexpr const char* kVariable = "KIV_TERMINAL_SCREEN";

TEST(SharedScreen, TheNextProgramOfTheChainFindsTheScreenAndWhereItWasPainted) {
  ::unsetenv(kVariable);
  Screen screen;
  screen.at(3, 4) = styledCell(0xC9, {20, 11});
  screen.at(25, 80) = styledCell('x', {15, 4});
  screen.cursorRow = 7;
  // One past the last column is the highest value load() accepts; 82 would come back as the
  // default.
  screen.cursorColumn = 81;
  screen.cursorVisible = false;
  screen.cursorVisibilitySet = true;
  screen.colours = {19, 9};
  {
    // The destructor frees only the layout and leaves the descriptor open, so the next object can
    // still read the file.
    SharedScreen first(true);
    EXPECT_FALSE(first.inherited());
    EXPECT_EQ(first.load().cells, Screen{}.cells);
    first.store(screen, {{100, 30}, 2, 10});
  }
  // As after exec: the variable and the descriptor are still there, the mapping is not.
  SharedScreen next(false);
  ASSERT_TRUE(next.inherited());
  const Screen loaded = next.load();
  EXPECT_EQ(loaded.cells, screen.cells);
  EXPECT_EQ(loaded.cursorRow, 7);
  EXPECT_EQ(loaded.cursorColumn, 81);
  EXPECT_FALSE(loaded.cursorVisible);
  EXPECT_TRUE(loaded.cursorVisibilitySet);
  EXPECT_EQ(loaded.colours.foreground, 19);
  EXPECT_EQ(loaded.colours.background, 9);
  EXPECT_EQ(next.paintedAt(), (ScreenPlacement{{100, 30}, 2, 10}));
}

TEST(SharedScreen, ADescriptorThatHoldsNoScreenIsNotTaken) {
  char name[] = "/tmp/kiv-shared-screen-XXXXXX";
  const int small = ::mkstemp(name);
  ASSERT_GE(small, 0);
  ::unlink(name);
  // The right magic, but eight bytes are too few to fill a Layout.
  ASSERT_EQ(::write(small, "KIVSCRN1", 8), 8);
  const int device = ::open("/dev/null", O_RDWR);
  // A screen of the right size whose bytes are not a screen of this suite.
  ::unsetenv(kVariable);
  std::string foreign;
  {
    SharedScreen made(true);
    // Copied, because a later setenv may invalidate the pointer getenv returned.
    foreign = std::getenv(kVariable);
  }
  // Overwrites just the magic; the size field still matches.
  ASSERT_EQ(::pwrite(std::stoi(foreign), "XXXXXXXX", 8, 0), 8);
  for (const std::string& value : {std::string(), std::string("abc"), std::string("-1"), std::string("99999"),
                                   std::to_string(small), std::to_string(device), foreign}) {
    SCOPED_TRACE("KIV_TERMINAL_SCREEN=" + value);
    ::setenv(kVariable, value.c_str(), 1);
    SharedScreen screen(false);
    EXPECT_FALSE(screen.inherited());
    EXPECT_EQ(screen.load().cells, Screen{}.cells);
    EXPECT_EQ(screen.paintedAt(), ScreenPlacement{});
    // The chain from here on gets a screen of its own.
    EXPECT_NE(std::string(std::getenv(kVariable)), value);
  }
  ::close(small);
  ::close(device);
}

}  // namespace
}  // namespace kiv
