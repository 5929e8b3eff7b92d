#pragma once

#include <algorithm>

namespace guestcard_bench {

// What a whole took besides its parts, each part timed alone. Alone a part may take longer than
// inside the whole (a cache it warms, the machine's noise), so the parts can add up to more than
// the whole: the rest is then none, and `overrunMs` says by how much they went past it.
struct RestOfWhole {
  double ms = 0;
  double overrunMs = 0;
};

inline RestOfWhole Rest(double wholeMs, double partsMs) {
  const double rest = wholeMs - partsMs;
  return {std::max(rest, 0.0), std::max(-rest, 0.0)};
}

}  // namespace guestcard_bench
