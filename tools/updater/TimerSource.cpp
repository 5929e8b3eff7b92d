#include "TimerSource.h"

#include <QTimer>

namespace vosk {

namespace {

class QtTimerSource : public TimerSource {
 public:
  QtTimerSource(int intervalMs, std::function<void()> onTick) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
  }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }
  int IntervalMs() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

}  // namespace

TimerFactory QtTimers() {
  return [](int intervalMs, std::function<void()> onTick) -> std::unique_ptr<TimerSource> {
    return std::make_unique<QtTimerSource>(intervalMs, std::move(onTick));
  };
}

}  // namespace vosk
