#pragma once

#include <functional>
#include <memory>

namespace vosk {

// A repeating timer the window owns: a QTimer in the program; in tests one that runs on virtual
// time, so that a test of a 21-second window takes no real second.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Starts the timer, or starts it again: the next tick comes one interval from now.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  virtual int IntervalMs() const = 0;
};

// Makes a stopped timer that calls onTick at every tick.
using TimerFactory =
    std::function<std::unique_ptr<TimerSource>(int intervalMs, std::function<void()> onTick)>;

// Timers of the Qt event loop.
TimerFactory QtTimers();

}  // namespace vosk
