/*
 * Passes a notice through one environment variable as process id, colon and name; a single table
 * serves the writing, the reading and the prompt's words.
 */
#include "menu_notice.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kiv {
namespace {

struct KnownNotice {
  MenuNotice notice;
  std::string_view name;  // in the variable
  const char* text;       // in the prompt
};

// A notice without a row here, as kNone, makes handDownMenuNotice remove the variable and
// menuNoticeText return an empty string.
constexpr KnownNotice kKnownNotices[] = {
    {MenuNotice::kPrintoutStopped, "printout-stopped", "THE PRINTOUT WAS STOPPED"},
};

// In process 4711, "printout-stopped" becomes "4711:printout-stopped".
std::string forThisProcess(std::string_view name) { return std::to_string(::getpid()) + ":" + std::string(name); }

}  // namespace

void handDownMenuNotice(MenuNotice notice) {
  for (const KnownNotice& known : kKnownNotices) {
    if (known.notice == notice) {
      ::setenv(kMenuNoticeVariable, forThisProcess(known.name).c_str(), 1);
      return;
    }
  }
  ::unsetenv(kMenuNoticeVariable);
}

MenuNotice takeMenuNotice() {
  const char* value = std::getenv(kMenuNoticeVariable);
  if (value == nullptr) return MenuNotice::kNone;
  // Copied before the variable is removed, since unsetenv may invalidate the pointer getenv
  // returned.
  const std::string text = value;
  ::unsetenv(kMenuNoticeVariable);
  for (const KnownNotice& known : kKnownNotices) {
    // Compared whole, so another process id or a trailing blank matches no row.
    if (text == forThisProcess(known.name)) return known.notice;
  }
  return MenuNotice::kNone;
}

std::string menuNoticeText(MenuNotice notice) {
  for (const KnownNotice& known : kKnownNotices) {
    if (known.notice == notice) return known.text;
  }
  return {};
}

}  // namespace kiv
