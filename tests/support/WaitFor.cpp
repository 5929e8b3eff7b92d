#include "WaitFor.h"

#include <QCoreApplication>
#include <thread>

namespace testing_support {

namespace {

bool Poll(const std::function<bool()>& done, std::chrono::milliseconds limit,
          const std::function<void()>& between) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    between();
  }
  return true;
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return Poll(done, limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

// processEvents returns at once when nothing is pending: the pause keeps the wait from spinning
// on a processor the code under test may need.
bool WaitForEvents(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return Poll(done, limit, [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
}

}  // namespace testing_support
