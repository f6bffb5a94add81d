#include "send_schedule.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

using namespace std::chrono_literals;
using Clock = SendSchedule::Clock;

// A clock that stands still until the test moves it, and counts how often it is read.
Clock::time_point gNow{};
int gReadings = 0;
Clock::time_point fakeNow() {
  ++gReadings;
  return gNow;
}

struct Pass {
  int readings;
  int sends;
  Clock::duration longestUnsent;  // the longest time between two sends
};

// changes changes of the given length each, starting fresh.
Pass busyChanges(SendSchedule& schedule, int changes, Clock::duration each) {
  gReadings = 0;
  Pass run{0, 0, {}};
  Clock::time_point lastSend = gNow;
  for (int i = 0; i < changes; ++i) {
    gNow += each;
    if (schedule.due()) {
      ++run.sends;
      run.longestUnsent = std::max(run.longestUnsent, gNow - lastSend);
      lastSend = gNow;
    }
  }
  run.readings = gReadings;
  return run;
}

TEST(SendSchedule, FastChangesReadTheClockOncePerBlock) {
  SendSchedule schedule(33ms, fakeNow);
  schedule.sent();
  // A million lines counted at 20 ns each: 20 ms, so no send falls due.
  const Pass run = busyChanges(schedule, 1000000, 20ns);
  EXPECT_LT(run.readings, 1000000 / 50);
  EXPECT_EQ(run.sends, 0);
}

TEST(SendSchedule, SlowChangesAreSentWithinTheInterval) {
  SendSchedule schedule(33ms, fakeNow);
  schedule.sent();
  // A printer taking a line every 10 ms, after a fast pass that made the blocks long.
  busyChanges(schedule, 100000, 20ns);
  const Pass slow = busyChanges(schedule, 300, 10ms);
  // Once the long block is used up, every slow change looks at the clock.
  EXPECT_LE(slow.longestUnsent, 64 * 10ms);
  const Pass steady = busyChanges(schedule, 300, 10ms);
  EXPECT_LE(steady.longestUnsent, 40ms);
  EXPECT_EQ(steady.readings, 300);
}

TEST(SendSchedule, AWaitStartsTheIntervalAgain) {
  SendSchedule schedule(33ms, fakeNow);
  schedule.sent();
  gNow += 40ms;
  EXPECT_TRUE(schedule.due()) << "the first busy change after the interval is sent";
  EXPECT_FALSE(schedule.due());
  schedule.sent();
  gNow += 20ms;
  EXPECT_FALSE(schedule.due());
  gNow += 20ms;
  EXPECT_TRUE(schedule.due());
}

}  // namespace
}  // namespace kiv
