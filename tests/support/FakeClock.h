#pragma once

#include <functional>
#include <vector>

#include "time/Clock.h"

namespace testing_support {

// A clock that stands where the test puts it and moves only when told.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(platform::DateTime now = platform::DateTime(2024, 5, 1, 12, 0, 7)) : now_(now) {}
  platform::DateTime Now() override { return now_; }
  void Set(platform::DateTime now) { now_ = now; }
  void Advance(long long ms) { now_ = now_.AddMilliseconds(ms); }

 private:
  platform::DateTime now_;
};

// Records the specified waits instead of sleeping; the clock moves by each wait.
class FakeSleeper : public platform::Sleeper {
 public:
  explicit FakeSleeper(FakeClock* clock = nullptr) : clock_(clock) {}
  void SleepMs(int ms) override {
    waits.push_back(ms);
    if (clock_) clock_->Advance(ms);
    if (duringWait) duringWait(ms);
  }
  std::vector<int> waits;
  // What the rest of the world does while the program waits (a client changing a row).
  std::function<void(int ms)> duringWait;

 private:
  FakeClock* clock_;
};

}  // namespace testing_support
