#pragma once

#include <random>

namespace platform {

// Where the programs take their random draws from (the scheduler's job gates, the close code),
// so tests can script every draw.
class Random {
 public:
  virtual ~Random() = default;
  // A uniform whole number from 0 to n - 1; 0 when n < 1.
  virtual int NextInt(int n) = 0;
};

// Draws from a generator seeded from the clock when it is made.
class SystemRandom : public Random {
 public:
  SystemRandom();
  int NextInt(int n) override;

 private:
  std::mt19937 engine_;
};

}  // namespace platform
