// The machine's clock.
#pragma once

#include "platform_api.h"

namespace kiv {

// The current year from the system date (in the scripted console KIV_YEAR, four digits, may stand
// in for it), and the machine's monotonic clock.
class SystemClock final : public Clock {
 public:
  explicit SystemClock(bool scripted) : scripted_(scripted) {}
  int currentYear() override;
  Steady::time_point now() override { return Steady::now(); }

 private:
  bool scripted_;
};

}  // namespace kiv
