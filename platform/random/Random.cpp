#include "random/Random.h"

#include <chrono>

namespace platform {

SystemRandom::SystemRandom() {
  // The clock alone would give two programs started in the same instant the same draws.
  std::random_device device;
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  std::seed_seq seed{static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32), device(),
                     device()};
  engine_.seed(seed);
}

int SystemRandom::NextInt(int n) {
  if (n < 1) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

}  // namespace platform
