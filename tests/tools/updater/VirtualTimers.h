#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "TimerSource.h"

namespace testing_support {

// Timers on virtual time: Advance moves the time on and fires every tick that falls due on the
// way, in time order; ticks due at the same moment fire in the order their timers were armed,
// as Qt's do.
class VirtualTimers {
 public:
  VirtualTimers() = default;
  VirtualTimers(const VirtualTimers&) = delete;
  VirtualTimers& operator=(const VirtualTimers&) = delete;

  vosk::TimerFactory Factory() {
    return [this](int intervalMs, std::function<void()> onTick) {
      return std::unique_ptr<vosk::TimerSource>(new Timer(*this, intervalMs, std::move(onTick)));
    };
  }

  long long Now() const { return now_; }

  void Advance(long long ms) {
    const long long until = now_ + ms;
    for (;;) {
      Timer* next = nullptr;
      for (Timer* t : timers_)
        if (t->active_ && t->due_ <= until &&
            (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->armed_ < next->armed_)))
          next = t;
      if (!next) break;
      now_ = next->due_;
      next->Arm(now_ + next->interval_);
      next->onTick_();
    }
    now_ = until;
  }

 private:
  class Timer : public vosk::TimerSource {
   public:
    Timer(VirtualTimers& owner, int intervalMs, std::function<void()> onTick)
        : owner_(owner), interval_(intervalMs), onTick_(std::move(onTick)) {
      owner_.timers_.push_back(this);
    }
    ~Timer() override { std::erase(owner_.timers_, this); }
    void Start() override {
      active_ = true;
      Arm(owner_.now_ + interval_);
    }
    void Stop() override { active_ = false; }
    bool IsActive() const override { return active_; }
    int IntervalMs() const override { return interval_; }
    void Arm(long long due) {
      due_ = due;
      armed_ = ++owner_.armings_;
    }

    VirtualTimers& owner_;
    const int interval_;
    std::function<void()> onTick_;
    bool active_ = false;
    long long due_ = 0;
    unsigned long long armed_ = 0;
  };

  std::vector<Timer*> timers_;
  long long now_ = 0;
  unsigned long long armings_ = 0;
};

}  // namespace testing_support
