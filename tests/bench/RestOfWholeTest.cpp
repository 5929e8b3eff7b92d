#include "RestOfWhole.h"

#include <gtest/gtest.h>

namespace {

// Parts timed alone that add up to more than the whole leave no rest, never a negative one.
TEST(RestOfWholeTest, TheRestIsNeverBelowNoneAndAnOverrunIsToldApart) {
  const struct {
    double whole, parts, rest, overrun;
  } cases[] = {
      {10.0, 7.5, 2.5, 0.0},
      {10.0, 10.0, 0.0, 0.0},
      {10.0, 12.25, 0.0, 2.25},
      {0.0, 0.5, 0.0, 0.5},
  };
  for (const auto& c : cases) {
    const guestcard_bench::RestOfWhole rest = guestcard_bench::Rest(c.whole, c.parts);
    EXPECT_DOUBLE_EQ(rest.ms, c.rest) << c.whole << " " << c.parts;
    EXPECT_DOUBLE_EQ(rest.overrunMs, c.overrun) << c.whole << " " << c.parts;
  }
}

}  // namespace
