#pragma once

#include "time/DateTime.h"

namespace platform {

// Where the programs take "now" from, so tests can run any date and time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

// The computer's local time.
class SystemClock : public Clock {
 public:
  DateTime Now() override;
};

// The waits the system specifies (pacing between datagrams, pauses between steps).
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void SleepMs(int ms) = 0;
};

class SystemSleeper : public Sleeper {
 public:
  void SleepMs(int ms) override;
};

}  // namespace platform
