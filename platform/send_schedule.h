// When a busy terminal display is due to be written. A module may change the screen model on
// every line of a file, a million times a second; reading the clock on each change would cost
// more than the changes themselves. So the clock is read once per block of changes, and the
// block grows while changes come fast and shrinks to one change as soon as they come slowly
// (a printer taking one line at a time), so the screen never falls far behind.
#pragma once

#include <chrono>

namespace kiv {

class SendSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  explicit SendSchedule(Clock::duration interval, Now now = &Clock::now) : interval_(interval), now_(now) {}

  // Called on every change while the module is busy: true when the interval since the last send
  // has passed, as far as this block of changes has looked at the clock.
  bool due() { return --left_ > 0 ? false : readClock(); }
  // The display was written now for another reason (a key wait, an exec): the interval starts
  // again, and the next busy change looks at the clock.
  void sent();

 private:
  // The end of a block: looks at the clock and sizes the next block.
  bool readClock();

  // Changes between two readings of the clock: up to this many while they come fast.
  static constexpr int kLongestBlock = 64;
  // Readings closer than this mean the changes come fast: the block doubles.
  static constexpr Clock::duration kFast = std::chrono::microseconds(500);

  Clock::duration interval_;
  Now now_;
  Clock::time_point lastSent_{};
  Clock::time_point lastRead_{};
  int block_ = 1;
  int left_ = 1;
};

}  // namespace kiv
