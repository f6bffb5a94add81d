#include "menu_notice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kiv {
namespace {

// The notice goes to the program that replaces this one (the same process) and is taken once.
TEST(MenuNotice, IsTakenOnceByTheProgramStartedNext) {
  ::unsetenv(kMenuNoticeVariable);
  EXPECT_EQ(takeMenuNotice(), MenuNotice::kNone);
  handDownMenuNotice(MenuNotice::kPrintoutStopped);
  EXPECT_EQ(takeMenuNotice(), MenuNotice::kPrintoutStopped);
  EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr);
  EXPECT_EQ(takeMenuNotice(), MenuNotice::kNone);
  EXPECT_EQ(menuNoticeText(MenuNotice::kPrintoutStopped), "THE PRINTOUT WAS STOPPED");
  EXPECT_EQ(menuNoticeText(MenuNotice::kNone), "");
}

// A value this process was not given by the program before it (left in a shell's environment,
// set by hand, from another chain) tells nothing, and goes.
TEST(MenuNotice, AValueNotHandedDownHereIsNone) {
  const std::string pid = std::to_string(::getpid());
  const std::string values[] = {"printout-stopped",
                                std::to_string(::getpid() + 1) + ":printout-stopped",
                                pid + ":something-else",
                                pid + ":printout-stopped ",
                                "",
                                pid + ":"};
  for (const std::string& value : values) {
    ::setenv(kMenuNoticeVariable, value.c_str(), 1);
    EXPECT_EQ(takeMenuNotice(), MenuNotice::kNone) << value;
    EXPECT_EQ(std::getenv(kMenuNoticeVariable), nullptr) << value;
  }
}

}  // namespace
}  // namespace kiv
