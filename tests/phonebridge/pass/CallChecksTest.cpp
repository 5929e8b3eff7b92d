#include "CallChecks.h"

#include <gtest/gtest.h>

namespace vosk::phone::testing {
namespace {

using platform::DateTime;
using platform::store::Money;

// The duration forms the stores write, and texts that are no length.
TEST(CallChecks, DurationsAsTheStoresWriteThem) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"62", 62},
      {" 62 ", 62},
      {"62秒", 62},
      {"75.5秒", 75.5},
      {"00:01:02", 62},
      {"1:2:3", 3723},
      {"1:2:", 3720},
      {"2:3", 123},
      {"1时2分3秒", 3723},
      {"3分25秒", 205},
      {"3'25", 205},
      {"1分", 60},
      {"-5", -5},
      {"-30秒", -30},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"3秒2分", std::nullopt},
      {"1时3", std::nullopt},
      {".", std::nullopt},
      {"6O", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& [text, seconds] : cases)
    EXPECT_EQ(DurationSeconds(QString::fromUtf8(text)), seconds) << text;
}

// Each check at its bounds: the last value that can be real and the first that cannot. Forms
// the stores are not bound to (a long extension, a long or dear call, a duration in a form of
// its own, a start before the stores were common) are real.
TEST(CallChecks, TheBoundsOfWhatCanBeReal) {
  const DateTime now(2007, 3, 5, 12, 0, 0);
  const auto call = [](const char* extension, DateTime start, const char* duration,
                       const char* charge, const char* number = "8001") {
    return CallRecord{QString::fromUtf8(extension), QString::fromUtf8(number),
                      QString::fromUtf8(duration), start, *Money::Parse(charge)};
  };
  const DateTime start(2007, 3, 5, 10, 0, 0);
  const std::pair<CallRecord, const char*> cases[] = {
      {call("T801", start, "60", "1.20"), ""},
      {call("", start, "", "0"), ""},
      {call("分机801", DateTime(1979, 12, 31), "86401", "10000.01"), ""},
      {call("123456789012345678901234567890123", start, "1m05s", "1000000"), ""},
      {call("T801", start, "60", "1000000.0001"), "话费 1000000.0001"},
      {call("T801", start, "一分", "1"), ""},
      {call("T801", DateTime(2007, 3, 6, 23, 59, 59), "0", "0"), ""},
      {call("T801", DateTime(2007, 3, 7), "60", "1"), "起始时间"},
      {call("T801", start, "-1秒", "1"), "通话时长 -1秒"},
      {call("T801", start, "-00:00:01", "1"), "通话时长"},
      {call("T801", start, "60", "-0.01"), "话费 -0.01"},
      // What -0.000055 becomes in the ten-thousandths of money: 0.00 once rounded to the fen.
      {call("T801", start, "60", "-0.0001"), "话费 -0.0001"},
      {call("T8\t01", start, "60", "1"), "分机号"},
      {call("T801\xEF\xBF\xBD", start, "60", "1"), "分机号"},
      {call("T801", start, "60", "1",
            "80\x01"
            "01"),
       "被叫号码"},
      {call("T801", start, "6\r0", "1"), "通话时长"},
  };
  for (const auto& [record, says] : cases) {
    const QString why = WhyNotReal(record, now);
    SCOPED_TRACE(record.extension.toStdString() + " " + record.start.ToText() + " " +
                 record.duration.toStdString() + " " + record.charge.ToText());
    if (*says == 0)
      EXPECT_EQ(why, "");
    else
      EXPECT_TRUE(why.startsWith(QString::fromUtf8(says))) << why.toStdString();
  }
}

}  // namespace
}  // namespace vosk::phone::testing
