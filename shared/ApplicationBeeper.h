#pragma once

#include "beep/Beeper.h"

namespace vosk {

// The desktop's bell. It has neither pitch nor length: every beep sounds the same.
class ApplicationBeeper : public platform::Beeper {
 public:
  void Beep(int frequencyHz, int durationMs) override;
};

}  // namespace vosk
