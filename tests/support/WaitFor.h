#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// How long a test waits for something that is bound to happen (a row, a datagram, a process
// that ends). Generous, for a machine loaded with the whole suite: a test that passes returns
// as soon as it happens and never waits this out.
inline constexpr std::chrono::milliseconds kEventLimit{60'000};

// Polls `done` until it holds or the limit has passed; returns whether it held.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = kEventLimit);

// The same, running this thread's Qt event loop meanwhile (the server's sockets and timers
// live on it).
bool WaitForEvents(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = kEventLimit);

}  // namespace testing_support
