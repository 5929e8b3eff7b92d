#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "random/Random.h"

namespace testing_support {

// Hands out the draws the test queued, in order, and records the range of every draw asked.
class FakeRandom : public platform::Random {
 public:
  FakeRandom(std::initializer_list<int> draws = {}) : draws_(draws) {}

  void Queue(std::initializer_list<int> draws) { draws_.insert(draws_.end(), draws); }

  int NextInt(int n) override {
    ranges.push_back(n);
    if (next_ >= draws_.size()) {
      ADD_FAILURE() << "a draw was asked for, but none is queued";
      return 0;
    }
    const int value = draws_[next_++];
    EXPECT_TRUE(value >= 0 && value < n) << "queued draw " << value << " is outside 0.." << n - 1;
    return value;
  }

  std::size_t Remaining() const { return draws_.size() - next_; }
  std::vector<int> ranges;

 private:
  std::vector<int> draws_;
  std::size_t next_ = 0;
};

}  // namespace testing_support
