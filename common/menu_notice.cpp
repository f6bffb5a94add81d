/*
 * Looks up a notice's words by switch; a value without words comes back empty.
 */
#include "menu_notice.h"

namespace kiv {

std::string menuNoticeText(MenuNotice notice) {
  switch (notice) {
    case MenuNotice::kPrintoutStopped:
      return "THE PRINTOUT WAS STOPPED";
    case MenuNotice::kNone:
      break;
  }
  return {};
}

}  // namespace kiv
