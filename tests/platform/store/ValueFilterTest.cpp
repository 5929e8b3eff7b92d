/*
 * Checks the store's value types, the OLE day-number conversion, text decoding, case-blind file
 * lookup and the row filter, each against fixed expected results. Money is held as whole
 * ten-thousandths in a signed 64-bit integer, so its cases test parsing, overflow and rounding at
 * that scale. Filters are built from column names, bound to a name list, then evaluated against a
 * row whose values follow that same order. Their results use three values, so a comparison that
 * meets null gives Unknown rather than False.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>

#include "StoreTestSupport.h"
#include "store/FileNames.h"
#include "store/Filter.h"
#include "store/OleDate.h"
#include "store/TextCodec.h"

namespace {

using namespace platform::store;
using platform::DateTime;

TEST(Money, ParsesFormatsAndRoundsExactly) {
  // A unit is one ten-thousandth, so "12.5" parses to 12.5 × 10000 = 125000 units.
  EXPECT_EQ(Money::Parse("12.5")->units, 125000);
  EXPECT_EQ(Money::Parse("-0.0001")->units, -1);
  EXPECT_EQ(Money::Parse("+3")->units, 30000);
  // "999999999999999" fails because 999999999999999 × 10000 is about 1.0e19, above INT64_MAX
  // (about 9.22e18); "1.23456" fails for having a fifth decimal.
  for (const char* bad : {"", "-", ".", "1.23456", "1e3", "1,5", " 1", "999999999999999",
                          "922337203685477.5808", "-922337203685477.5809", "99999999999999999999"})
    EXPECT_FALSE(Money::Parse(bad)) << bad;
  // INT64_MAX units is exactly 922337203685477.5807, the largest text that parses; one more unit
  // on either sign is rejected.
  EXPECT_EQ(Money::Parse("922337203685477.5807")->units, INT64_MAX);
  EXPECT_EQ(Money::Parse("-922337203685477.5807")->units, -INT64_MAX);
  EXPECT_EQ(Money{125000}.ToText(), "12.5");
  EXPECT_EQ(Money{-1}.ToText(), "-0.0001");
  EXPECT_EQ(Money{50000}.Fixed(2), "5.00");
  EXPECT_EQ(Money{12345}.Fixed(2), "1.23");
  // 12350 units is 1.2350, exactly half way at two decimals, so it rounds away from zero to 1.24.
  EXPECT_EQ(Money{12350}.Fixed(2), "1.24");  // half away from zero
  EXPECT_EQ(Money{-12350}.Fixed(2), "-1.24");
  // -49 units is -0.0049, which rounds to zero and must be printed without a sign.
  EXPECT_EQ(Money{-49}.Fixed(2), "0.00");  // no "-0.00"
  // INT64_MIN cannot be produced by Parse but can still be formatted, including its extra unit on
  // the negative side.
  EXPECT_EQ(Money{INT64_MIN}.Fixed(4), "-922337203685477.5808");
  // Converting from a double rounds to the nearest unit, giving 12346 for 1.23455.
  EXPECT_EQ(Money::FromDouble(1.23455)->units, 12346);
}

TEST(OleDate, ConvertsBothWaysAcrossTheEpochAndRange) {
  struct Case {
    double days;
    DateTime date;
  };
  // Day numbers count from 1899-12-30, with the fraction giving the time of day, so 0.25 is 06:00.
  const std::vector<Case> cases = {
      {0, DateTime(1899, 12, 30)},
      {0.25, DateTime(1899, 12, 30, 6, 0, 0)},
      {-1.25, DateTime(1899, 12, 29, 6, 0, 0)},  // whole part back, fraction forward
      {-657434, DateTime(100, 1, 1)},
      {2958465.5, DateTime(9999, 12, 31, 12, 0, 0)},
      {39146.5, DateTime(2007, 3, 5, 12, 0, 0)},
  };
  // Each case is checked in both directions, so the conversion must round-trip exactly.
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeFromOleDays(c.days), c.date) << c.days;
    EXPECT_DOUBLE_EQ(OleDaysFromDateTime(c.date), c.days) << c.date.ToText();
  }
  // A time that rounds up to midnight carries into the next day, on both sides of the epoch:
  // before it the fraction still counts forwards from the whole day.
  const std::vector<Case> carries = {
      {39146.99999999999, DateTime(2007, 3, 6)},
      {-1.99999999999, DateTime(1899, 12, 30)},
      {-0.99999999999, DateTime(1899, 12, 31)},
      {-36522.99999999999, DateTime(1800, 1, 2)},
  };
  // The whole part is cut toward zero before the fraction is added: -0.99999999999 keeps day 0
  // (1899-12-30), and its fraction rounds up to a full day, giving 1899-12-31.
  for (const Case& c : carries) EXPECT_EQ(DateTimeFromOleDays(c.days), c.date) << c.days;
  // Outside the range from 100-01-01 to the end of 9999-12-31, and for NaN, the conversion yields
  // no date instead of throwing.
  for (double bad : {-657435.0, 2958466.0, 1e300, std::nan("")})
    EXPECT_FALSE(DateTimeFromOleDays(bad)) << bad;
}

TEST(Value, TextFormsFollowTheDataAccessLayer) {
  EXPECT_EQ(Value().ToText(), "");
  EXPECT_EQ(Value::Date(DateTime(2007, 3, 5)).ToText(), "2007-03-05");
  // A date on the epoch day prints only its time, and a date at midnight prints only its day.
  EXPECT_EQ(Value::Date(DateTime(1899, 12, 30, 10, 0, 1)).ToText(), "10:00:01");
  EXPECT_EQ(Value::Date(DateTime(2007, 3, 5, 10, 0, 1)).ToText(), "2007-03-05 10:00:01");
  EXPECT_EQ(Value::Currency(Money{15000}).ToText(), "1.5");
  EXPECT_EQ(Value::Double(0.1).ToText(), "0.1");
  EXPECT_EQ(Value::Boolean(true).ToText(), "True");
  // Null and the empty text are distinct values, a rule the filter cases rely on.
  EXPECT_NE(Value(), Value::Text(""));  // null is not the empty text
  EXPECT_THROW(Value::Text("x").AsLong(), StoreError);
  EXPECT_EQ(Value::Long(3).AsMoney().units, 30000);
}

TEST(TextCodec, DecodesGbkAndJet4CompressedText) {
  CodePageDecoder gbk(936);
  EXPECT_EQ(gbk.Decode("\xC9\xCF\xBA\xA3 8001"), "上海 8001");
  // A truncated multibyte sequence becomes the Unicode replacement character, so decoding never
  // throws on bad input.
  EXPECT_EQ(gbk.Decode("\xC9"), "\xEF\xBF\xBD");  // cut-off character: replaced, not thrown
  EXPECT_EQ(EncodeCodePage(936, "上海"), "\xC9\xCF\xBA\xA3");
  const std::uint8_t compressed[] = {0xFF, 0xFE, 'A', 'B', 0x00, 0x2D, 0x4E, 0x87, 0x65, 0x00, 'C'};
  EXPECT_EQ(DecodeJet4Text(compressed, sizeof compressed), "AB中文C");
  const std::uint8_t plain[] = {0x2D, 0x4E, 'x', 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  // The plain form must turn the character outside the basic plane into a single UTF-8 character,
  // as the UTF-16 round trip below confirms.
  EXPECT_EQ(DecodeJet4Text(plain, sizeof plain), "中x😀");
  EXPECT_EQ(Utf8ToUtf16("中x😀"), std::u16string(u"中x😀"));
  // Unlike the code-page decoder, the UTF-8 to UTF-16 conversion throws on a truncated sequence.
  EXPECT_THROW(Utf8ToUtf16("\xE4\xB8"), std::runtime_error);
}

TEST(FileNames, MatchIgnoringCaseAsOnWindows) {
  store_tests::TempFolder dir;
  std::ofstream(dir / "Bill.mdb") << "x";
  std::ofstream(dir / "MTMS_RCD.MDB") << "x";
  // The lookup returns the file's name as spelled on disk, not the spelling asked for.
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "bill.mdb"), dir / "Bill.mdb");
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "MTMS_RCD.mdb"), dir / "MTMS_RCD.MDB");
  // Only whole names match, so a prefix of an existing name finds nothing.
  EXPECT_FALSE(FindFileIgnoringCase(dir.path(), "bill.md"));
  // A missing folder gives an empty result rather than an error.
  EXPECT_FALSE(FindFileIgnoringCase(dir / "nofolder", "bill.mdb"));
}

// Evaluates a filter over one row with the given columns.
Truth Eval(const Filter& f, const std::vector<std::string>& names, const std::vector<Value>& row) {
  // Bind resolves the filter's column names to positions in `names`, so `row` must list its values
  // in that order.
  return f.Bind(names).Evaluate(row);
}

TEST(Filter, FollowsJetSqlThreeValuedLogic) {
  const std::vector<std::string> names = {"memo", "typecode", "date", "key1", "key2", "num"};
  const DateTime d(2007, 3, 5);
  struct Case {
    const char* label;
    Filter filter;
    std::vector<Value> row;
    Truth expected;
  };
  const Value null;
  // Each row has one slot per entry of `names`, and only the slot the filter reads is set. In the
  // OR case the IsNull side is True and outweighs Unknown, while in the AND case Unknown stays
  // Unknown.
  const std::vector<Case> cases = {
      {"<> on null",
       Filter::Compare("memo", CompareOp::NotEqual, Value::Text("被叫默认")),
       {null, null, null, null, null, null},
       Truth::Unknown},
      {"<> on text",
       Filter::Compare("memo", CompareOp::NotEqual, Value::Text("被叫默认")),
       {Value::Text("x"), null, null, null, null, null},
       Truth::True},
      {"= ignores case",
       Filter::Compare("memo", CompareOp::Equal, Value::Text("o")),
       {Value::Text("O"), null, null, null, null, null},
       Truth::True},
      {"not in drops null",
       Filter::NotIn("typecode", {Value::Long(3), Value::Long(4), Value::Long(7)}),
       {null, null, null, null, null, null},
       Truth::Unknown},
      {"not in keeps 5",
       Filter::NotIn("typecode", {Value::Long(3), Value::Long(4), Value::Long(7)}),
       {null, Value::Long(5), null, null, null, null},
       Truth::True},
      {"not in drops 4",
       Filter::NotIn("typecode", {Value::Long(3), Value::Long(4), Value::Long(7)}),
       {null, Value::Long(4), null, null, null, null},
       Truth::False},
      {"date from D",
       Filter::Compare("date", CompareOp::GreaterOrEqual, Value::Date(d)),
       {null, null, Value::Date(d), null, null, null},
       Truth::True},
      {"date before D",
       Filter::Compare("date", CompareOp::GreaterOrEqual, Value::Date(d)),
       {null, null, Value::Date(d.AddMilliseconds(-1)), null, null, null},
       Truth::False},
      {"text date from D",
       Filter::Compare("date", CompareOp::GreaterOrEqual, Value::Date(d)),
       {null, null, Value::Text("2007-03-05 00:00:01"), null, null, null},
       Truth::True},
      {"days as number",
       Filter::Compare("num", CompareOp::Greater,
                       Value::Double(OleDaysFromDateTime(d.AddDays(-1)))),
       {null, null, null, null, null, Value::Double(OleDaysFromDateTime(d))},
       Truth::True},
      {"concat key",
       Filter::Compare(Operand::Concat({"key1", "key2"}), CompareOp::Greater,
                       Value::Text("2007-03-040000")),
       {null, null, null, Value::Text("2007-03-05"), Value::Text("0001"), null},
       Truth::True},
      {"concat with null",
       Filter::Compare(Operand::Concat({"key1", "key2"}), CompareOp::Greater, Value::Text("")),
       {null, null, null, Value::Text("2007-03-05"), null, null},
       Truth::Unknown},
      {"text as number",
       Filter::Compare(Operand::Number("key1"), CompareOp::GreaterOrEqual, Value::Long(20070305)),
       {null, null, null, Value::Text(" 20070306 "), null, null},
       Truth::True},
      {"starts with",
       Filter::Compare("key1", CompareOp::StartsWith, Value::Text("p20070305")),
       {null, null, null, Value::Text("P200703050012"), null, null},
       Truth::True},
      {"empty is not null",
       Filter::Compare("memo", CompareOp::NotEqual, Value::Text("")),
       {Value::Text(""), null, null, null, null, null},
       Truth::False},
      {"is null", Filter::IsNull("memo"), {null, null, null, null, null, null}, Truth::True},
      {"or with unknown",
       Filter::Compare("memo", CompareOp::Equal, Value::Text("a")) || Filter::IsNull("typecode"),
       {null, null, null, null, null, null},
       Truth::True},
      {"and with unknown",
       Filter::Compare("memo", CompareOp::Equal, Value::Text("a")) && Filter::IsNull("typecode"),
       {null, null, null, null, null, null},
       Truth::Unknown},
      {"money exact",
       Filter::Compare("num", CompareOp::Greater, Value::Long(0)),
       {null, null, null, null, null, Value::Currency(Money{1})},
       Truth::True},
  };
  // The label is streamed into each failure so that a failing case can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.filter, names, c.row), c.expected) << c.label;
}

// Comparisons that cannot be coerced throw StoreError instead of evaluating to False or Unknown.
TEST(Filter, RefusesComparisonsJetRefuses) {
  const std::vector<std::string> names = {"a"};
  EXPECT_THROW(Eval(Filter::Compare("a", CompareOp::Less, Value::Date(DateTime(2007, 3, 5))), names,
                    {Value::Text("not a date")}),
               StoreError);
  // A Number operand accepts surrounding spaces, as " 20070306 " does above, but throws on
  // trailing non-digits such as "12a".
  EXPECT_THROW(Eval(Filter::Compare(Operand::Number("a"), CompareOp::Less, Value::Long(1)), names,
                    {Value::Text("12a")}),
               StoreError);
  // A boolean compared with text is a type mismatch and throws, even for Equal.
  EXPECT_THROW(
      Eval(Filter::Compare("a", CompareOp::Equal, Value::Text("x")), names, {Value::Boolean(true)}),
      StoreError);
}

}  // namespace
