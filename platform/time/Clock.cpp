/*
 * Supplies the real local time and real waits. Now combines localtime_r's fields with the
 * millisecond part of the system clock. SleepMs returns at once for zero or negative waits.
 */
#include "time/Clock.h"

#include <ctime>
#include <thread>

namespace platform {

DateTime SystemClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, ms);
}

void SystemSleeper::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
