#pragma once

#include <utility>
#include <vector>

#include "beep/Beeper.h"

namespace testing_support {

// Records each beep as (frequency in Hz, duration in ms) instead of sounding it.
class FakeBeeper : public platform::Beeper {
 public:
  void Beep(int frequencyHz, int durationMs) override {
    beeps.emplace_back(frequencyHz, durationMs);
  }
  std::vector<std::pair<int, int>> beeps;
};

}  // namespace testing_support
