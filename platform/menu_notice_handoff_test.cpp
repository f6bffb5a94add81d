#include "menu_notice_handoff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kiv {
namespace {

// The notice goes to the program that replaces this one (the same process) and is taken once.
TEST(MenuNotice, IsTakenOnceByTheProgramStartedNext) {
  ::unsetenv(kMenuNoticeVariable);
  EXPECT_EQ(takeMenuNotice(), "");
  handDownMenuNotice(MenuNotice::kPrintoutStopped);
  EXPECT_EQ(takeMenuNotice(), "THE PRINTOUT WAS STOPPED");
  EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr);
  EXPECT_EQ(takeMenuNotice(), "");
  EXPECT_EQ(menuNoticeText(MenuNotice::kPrintoutStopped), "THE PRINTOUT WAS STOPPED");
  EXPECT_EQ(menuNoticeText(MenuNotice::kNone), "");
}

// Words of a printout arrive as they were handed down, code page 437 included, and no byte of
// them reaches the variable as it is: a name with a colon, a blank or an escape sequence in it
// cannot change what the notice is.
TEST(MenuNotice, WordsArriveWholeAndSafely) {
  const struct {
    const char* label;
    std::string words;
    std::string arrive;
  } cases[] = {
      {"plain", "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES",
       "DATE ORDER LIST WENT TO LPT1 = printer-lpt1.txt : 4,120 LINES"},
      {"code page 437", "PRODUCT TYPE LIST WENT TO COM1 = caf\x82.txt : 3 LINES",
       "PRODUCT TYPE LIST WENT TO COM1 = caf\x82.txt : 3 LINES"},
      {"a control character", "A\x1b[2JB", "A?[2JB"},
      {"a colon and the name of a known notice", "1:printout-stopped", "1:printout-stopped"},
      {"longer than the prompt line", std::string(80, 'W'), std::string(kMenuNoticeWidth, 'W')},
  };
  for (const auto& c : cases) {
    handDownMenuNotice(c.words);
    const char* value = std::getenv(kMenuNoticeVariable);
    ASSERT_NE(value, nullptr) << c.label;
    EXPECT_EQ(std::string(value).find_first_not_of("0123456789abcdefwords-:"), std::string::npos) << c.label;
    EXPECT_EQ(takeMenuNotice(), c.arrive) << c.label;
    EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr) << c.label;
  }
  handDownMenuNotice(std::string_view{});
  EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr);
}

// A value this process was not given by the program before it (left in a shell's environment,
// set by hand, from another chain) tells nothing, and goes; so do words that are no screen text
// of the prompt line's width.
TEST(MenuNotice, AValueNotHandedDownHereIsNone) {
  const std::string pid = std::to_string(::getpid());
  const std::string values[] = {"printout-stopped",
                                std::to_string(::getpid() + 1) + ":printout-stopped",
                                std::to_string(::getpid() + 1) + ":words-41",
                                pid + ":something-else",
                                pid + ":printout-stopped ",
                                "",
                                pid + ":",
                                pid + ":words-",
                                pid + ":words-4",
                                pid + ":words-4G",
                                pid + ":words-410a42",
                                pid + ":words-" + std::string(2 * kMenuNoticeWidth + 2, '4')};
  for (const std::string& value : values) {
    ::setenv(kMenuNoticeVariable, value.c_str(), 1);
    EXPECT_EQ(takeMenuNotice(), "") << value;
    EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr) << value;
  }
}

}  // namespace
}  // namespace kiv
