/*
 * Gives the local year, unless a scripted run supplies exactly four digits in KIV_YEAR; other
 * values fall through to the system date.
 */
#include "system_clock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kiv {

int SystemClock::currentYear() {
  if (scripted_) {
    const char* year = std::getenv("KIV_YEAR");
    if (year != nullptr && std::strlen(year) == 4) {
      int value = 0;
      bool digits = true;
      for (int i = 0; i < 4; ++i) {
        if (year[i] < '0' || year[i] > '9') digits = false;
        // A non-digit spoils value, but digits is then false and value is dropped.
        value = value * 10 + (year[i] - '0');
      }
      if (digits) return value;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace kiv
