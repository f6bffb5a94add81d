#include "send_schedule.h"

#include <algorithm>

namespace kiv {

bool SendSchedule::readClock() {
  const Clock::time_point now = now_();
  // Slow changes look at the clock every time, so a slow pass is shown within the interval.
  block_ = now - lastRead_ < kFast ? std::min(block_ * 2, kLongestBlock) : 1;
  left_ = block_;
  lastRead_ = now;
  if (now - lastSent_ < interval_) return false;
  lastSent_ = now;
  return true;
}

void SendSchedule::sent() {
  lastSent_ = lastRead_ = now_();
  block_ = left_ = 1;
}

}  // namespace kiv
