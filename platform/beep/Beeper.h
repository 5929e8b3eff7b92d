#pragma once

namespace platform {

// The alarm sounds the bridges make: a tone of the given pitch and length. The programs make it
// with the desktop's bell; tests record it.
class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep(int frequencyHz, int durationMs) = 0;
};

}  // namespace platform
