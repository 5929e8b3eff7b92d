#include <gtest/gtest.h>

#include "time/DateTime.h"

using platform::DateTime;

TEST(DateTime, ParsesTheSystemsTextsAndRefusesOthers) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"2024-05-01", "2024-05-01 00:00:00"},
      {"2024-05-01 12:00:07", "2024-05-01 12:00:07"},
      {"2024-05-01 9:05", "2024-05-01 09:05:00"},
      {"2024-05-01T23:59:59.999", "2024-05-01 23:59:59"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2023-02-29", nullptr},
      {"2024-13-01", nullptr},
      {"2024-05-01 24:00", nullptr},
      {"2024-05-01 12:60", nullptr},
      {"2024/05/01", nullptr},
      {"", nullptr},
      {"2024-05-01 12:00 junk", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = DateTime::Parse(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->ToText(), c.expected) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

TEST(DateTime, ArithmeticCrossesMonthsYearsAndClampsMonthEnds) {
  DateTime t(2024, 12, 31, 23, 30);
  EXPECT_EQ(t.AddDays(1).DateText(), "2025-01-01");
  EXPECT_EQ(t.AddMilliseconds(3'600'000).ToText(), "2025-01-01 00:30:00");
  EXPECT_EQ(DateTime(2024, 1, 1).AddMilliseconds(-1).ToText(), "2023-12-31 23:59:59");
  EXPECT_EQ(DateTime(2023, 1, 31).AddMonths(1).DateText(), "2023-02-28");
  EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1).DateText(), "2024-02-29");
  EXPECT_EQ(DateTime(2024, 11, 30).AddMonths(3).DateText(), "2025-02-28");
  EXPECT_LT(DateTime(2024, 5, 1, 12), DateTime(2024, 5, 1, 12, 0, 1));
}

TEST(DateTime, TimeOfDayAsFractionOfDay) {
  EXPECT_DOUBLE_EQ(*platform::ParseTimeOfDay("12:00"), 0.5);
  EXPECT_DOUBLE_EQ(*platform::ParseTimeOfDay("3:00"), 0.125);
  EXPECT_DOUBLE_EQ(*platform::ParseTimeOfDay("06:00:00"), 0.25);
  EXPECT_FALSE(platform::ParseTimeOfDay("25:00"));
  EXPECT_FALSE(platform::ParseTimeOfDay("noon"));
  EXPECT_DOUBLE_EQ(DateTime(2024, 5, 1, 18).DayFraction(), 0.75);
}
