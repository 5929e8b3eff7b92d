/*
 * Tests the call-rating code against rate tables loaded once from a test database. LoadRateTables
 * reads rate classes, free numbers, the IP-dialling prefix, zone prefixes and extensions into a
 * RateTables. RateByNumber and RateByCallType turn a dialled number and a duration into a
 * RatedCall that holds the charge and the number to store. Every TEST_F reads the shared tables
 * through Tables(); a test that needs other rates copies them and changes its copy, so the shared
 * tables stay as loaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "CallRating.h"
#include "TestDatabase.h"

namespace vosk::phone {
namespace {

using testing_support::TestDatabase;

// Expectations are written as decimal text and turned into Money, so charges compare as money
// values rather than as formatted text.
Money Amount(const char* text) {
  return *Money::Parse(text);
}

// The hotel's rate tables as a test database holds them, read once for the whole suite.
// Local calls: 180 s for 0.5, then 0.2 a minute; mobile: 60 s for 0.3, then 0.3 a minute;
// domestic 1, Hong Kong/Macau/Taiwan 3, international 4, zone 0.5 a started minute.
class CallRatingTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test: rows go in through the admin connection, then a
  // second connection opened on the same connection info reads them back through LoadRateTables.
  static void SetUpTestSuite() {
    database_ = std::make_unique<TestDatabase>();
    platform::Database& db = database_->Admin();
    // Each class charges firCount for the first firTime seconds, then unitCount for every started
    // unitTime seconds; LoadsEveryTableOnce expects class 7 to be absent.
    db.Exec(
        "insert into PhoneFL (FLID, firTime, firCount, unitTime, unitCount) values "
        "(1, 180, 0.5, 60, 0.2), (2, 0, 0, 60, 1), (3, 0, 0, 60, 3), (4, 0, 0, 60, 4), "
        "(5, 0, 0, 60, 0.5), (6, 60, 0.3, 60, 0.3), "
        // An amount beyond what the money type holds: the class is left out, not misread.
        "(7, 60, 999999999999999, 60, 1)");
    // 'Ab1' checks that free texts compare case-sensitively; the null row is expected to be
    // dropped, leaving five free texts.
    db.Exec(
        "insert into PhoneFree (FreePhoneID) values ('88888888'), ('955'), ('1860'), ('40088'), "
        "('Ab1'), (null)");
    // Only the first row is the IP-dialling prefix.
    db.Exec("insert into PhoneCTIP (PhoneCTIPID) values ('17951')");
    // A second row; the "IP prefix of the second row is none" case shows that 17911 is never taken
    // off.
    db.Exec("insert into PhoneCTIP (PhoneCTIPID) values ('17911')");
    // Zone prefixes of one to four characters, one for each length the zone cases try.
    db.Exec("insert into PhoneQuJian (PhoneQuJianID) values ('9'), ('27'), ('512'), ('5131')");
    db.Exec("insert into phone (PhoneNO, RoomNO) values ('6101', '101'), ('6102', '102')");
    platform::Database reader(database_->ConnInfo());
    reader.Open();
    tables_ = std::make_unique<RateTables>(LoadRateTables(reader));
  }
  // Tables are released before the database they were read from.
  static void TearDownTestSuite() {
    tables_.reset();
    database_.reset();
  }

  // Read-only access; tests that need changed rates copy the result.
  static const RateTables& Tables() { return *tables_; }

 private:
  // Static inline members are shared by every test in the suite and live from SetUpTestSuite to
  // TearDownTestSuite.
  static inline std::unique_ptr<TestDatabase> database_;
  static inline std::unique_ptr<RateTables> tables_;
};

// Checks that the loader drops the oversized class 7 and the null free number, and takes only the
// first PhoneCTIP row as the prefix.
TEST_F(CallRatingTest, LoadsEveryTableOnce) {
  const RateTables& tables = Tables();
  ASSERT_EQ(tables.classes.size(), 6u);
  EXPECT_EQ(tables.classes.count(7), 0u);
  const RateClass& local = tables.classes.at(1);
  EXPECT_EQ(local.firTime, 180);
  EXPECT_EQ(local.firCount, Amount("0.5"));
  EXPECT_EQ(local.unitTime, 60);
  EXPECT_EQ(local.unitCount, Amount("0.2"));
  EXPECT_EQ(tables.freeNumbers, (QSet<QString>{"88888888", "955", "1860", "40088", "Ab1"}));
  EXPECT_TRUE(tables.hasIpPrefix);
  EXPECT_EQ(tables.ipPrefix, "17951");
  EXPECT_EQ(tables.zonePrefixes, (QSet<QString>{"9", "27", "512", "5131"}));
  EXPECT_EQ(tables.extensions, (QSet<QString>{"6101", "6102"}));
}

// Chooses which rating function a table row goes through.
enum class Rate { ByNumber, ByCallType };

// One case: classByte and callType reach only RateByCallType; charge is the expected charge and
// stored the expected number.
struct Call {
  const char* what;
  Rate rate;
  const char* number;
  int seconds;
  int classByte;
  int callType;
  const char* charge;
  const char* stored;
};

// Lets gtest name a case by its description instead of printing raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  return out << call.what;
}

// One-letter names keep each case on a single line.
constexpr Rate N = Rate::ByNumber;
constexpr Rate T = Rate::ByCallType;

// Worked charges: local 181 s is 0.5 for 180 s plus one started minute at 0.2, giving 0.7; local
// 241 s starts two minutes, giving 0.9; local 0 s still pays the first period, 0.5; international
// 125 s starts three minutes at 4, giving 12; Hong Kong 61 s is two minutes at 3, giving 6; mobile
// 61 s is 0.3 plus one minute at 0.3, giving 0.6.
const Call kCalls[] = {
    // Local calls: the first period, then every started minute.
    {"local 180 s", N, "62345678", 180, 0, 0, "0.5", "62345678"},
    {"local 181 s", N, "62345678", 181, 0, 0, "0.7", "62345678"},
    {"local 240 s", N, "62345678", 240, 0, 0, "0.7", "62345678"},
    {"local 241 s", N, "62345678", 241, 0, 0, "0.9", "62345678"},
    {"local 0 s", N, "62345678", 0, 0, 0, "0.5", "62345678"},
    {"local 241 s by type", T, "62345678", 241, 0, 1, "0.9", "62345678"},
    // Domestic: at least one unit, every started unit.
    {"domestic 0 s", N, "01012345678", 0, 0, 0, "1", "01012345678"},
    {"domestic 60 s", N, "01012345678", 60, 0, 0, "1", "01012345678"},
    {"domestic 61 s", N, "01012345678", 61, 0, 0, "2", "01012345678"},
    {"domestic 61 s type 2", T, "01012345678", 61, 0, 2, "2", "01012345678"},
    // International, and Hong Kong, Macau and Taiwan at their own rate.
    {"international 125 s", N, "0014155550100", 125, 0, 0, "12", "0014155550100"},
    {"international 125 s type 3", T, "0014155550100", 125, 0, 3, "12", "0014155550100"},
    {"Hong Kong", N, "0085212345678", 61, 0, 0, "6", "0085212345678"},
    {"Macau", N, "0085312345678", 60, 0, 0, "3", "0085312345678"},
    {"Taiwan type 3", T, "0088612345678", 120, 0, 3, "6", "0088612345678"},
    {"00851 is international", N, "0085112345678", 60, 0, 0, "4", "0085112345678"},
    // Free calls, whatever their length and type.
    {"800 number", N, "8001234567890", 3600, 0, 0, "0", "8001234567890"},
    {"800 number type 3", T, "8001234567890", 3600, 0, 3, "0", "8001234567890"},
    {"extension", N, "6101", 600, 0, 0, "0", "6101"},
    {"extension type 2 keeps its number", T, "6102", 600, 0, 2, "0", "6102"},
    {"extension with a blank is not free", N, "6101 1", 60, 0, 0, "0.5", "6101 1"},
    {"free number", N, "88888888", 600, 0, 0, "0", "88888888"},
    {"free 3-character prefix", N, "95588", 600, 0, 0, "0", "95588"},
    {"free 4-character prefix", T, "18601234", 600, 0, 1, "0", "18601234"},
    {"free 5-character prefix", N, "4008812345", 600, 0, 0, "0", "4008812345"},
    {"a free number is no prefix", N, "888888881", 60, 0, 0, "0.5", "888888881"},
    {"not a free 4-character prefix", N, "18612345678", 181, 0, 0, "0.7", "18612345678"},
    {"free texts compare case-sensitively", N, "ab12345", 60, 0, 0, "0.5", "ab12345"},
    {"free texts match exactly", N, "Ab12345", 60, 0, 0, "0", "Ab12345"},
    // The IP-dialling prefix: rated, and stored by type, without it.
    {"IP domestic", N, "1795101012345678", 61, 0, 0, "2", "01012345678"},
    {"IP domestic type 2", T, "1795101012345678", 61, 0, 2, "2", "01012345678"},
    {"IP local", T, "1795162345678", 181, 0, 0, "0.7", "62345678"},
    {"IP international type 3", T, "179510014155550100", 125, 0, 3, "12", "0014155550100"},
    {"IP prefix of the second row is none", N, "1791101012345678", 61, 0, 0, "0.5",
     "1791101012345678"},
    {"IP type 3 without zeros keeps the prefix", T, "17951852123456", 60, 0, 3, "4",
     "0017951852123456"},
    {"IP type 2 without zero keeps the prefix", T, "179511012345678", 60, 0, 2, "1",
     "0179511012345678"},
    // Bill-file types: leading zeros put back, free by class byte.
    {"type 3 gets 00", T, "14155550100", 125, 0, 3, "12", "0014155550100"},
    {"type 3 gets 00 and is Hong Kong", T, "85212345678", 60, 0, 3, "3", "0085212345678"},
    {"type 2 gets 0", T, "1012345678", 61, 0, 2, "2", "01012345678"},
    {"type 0 class byte 1 gets 0", T, "1012345678", 61, 1, 0, "2", "01012345678"},
    {"type 1 class byte 1 is local", T, "1012345678", 181, 1, 1, "0.7", "1012345678"},
    {"type 0 class byte 225 is free", T, "01012345678", 300, 225, 0, "0", "01012345678"},
    {"type 0 class byte 225 keeps a short number", T, "1012345678", 300, 225, 0, "0", "1012345678"},
    {"type 2 class byte 225 is charged", T, "01012345678", 60, 225, 2, "1", "01012345678"},
    // Zones of 1 to 4 characters.
    {"zone of 1", N, "96123", 61, 0, 0, "1", "96123"},
    {"zone of 2", N, "2712345", 60, 0, 0, "0.5", "2712345"},
    {"zone of 3", T, "5121234", 1, 0, 1, "0.5", "5121234"},
    {"zone of 4", N, "51312345", 120, 0, 0, "1", "51312345"},
    {"not a zone", N, "5139999", 181, 0, 0, "0.7", "5139999"},
    {"IP zone", T, "179512712345", 60, 0, 0, "0.5", "2712345"},
    // Mobile numbers have a class of their own only by type.
    {"mobile 13", T, "13912345678", 60, 0, 1, "0.3", "13912345678"},
    {"mobile 15", T, "15012345678", 61, 0, 0, "0.6", "15012345678"},
    {"14 is not mobile", T, "14712345678", 60, 0, 1, "0.5", "14712345678"},
    {"mobile by number is local", N, "13912345678", 60, 0, 0, "0.5", "13912345678"},
    // The number as the record gives it: cut at "?" by type, trimmed by both.
    {"cut at ?", T, "62345678?12", 180, 0, 1, "0.5", "62345678"},
    {"cut at ? before the free test", T, "6101?", 600, 0, 1, "0", "6101"},
    {"cut at ? before 0 is put", T, "1012345678??", 61, 0, 2, "2", "01012345678"},
    {"? stays by number", N, "62345678?", 180, 0, 0, "0.5", "62345678?"},
    {"trimmed", N, "  62345678\t ", 181, 0, 0, "0.7", "62345678"},
    {"trimmed free", N, " 6101 ", 60, 0, 0, "0", "6101"},
    {"trimmed by type", T, " 1012345678 ", 61, 0, 2, "2", "01012345678"},
};

// One test walks every case; SCOPED_TRACE puts the case's description on any failure inside the
// loop.
TEST_F(CallRatingTest, ChargesAndKeepsTheNumber) {
  for (const Call& call : kCalls) {
    SCOPED_TRACE(call.what);
    const QString number = QString::fromUtf8(call.number);
    // For ByNumber the class byte and call type are not passed at all.
    const RatedCall rated =
        call.rate == Rate::ByNumber
            ? RateByNumber(Tables(), number, call.seconds)
            : RateByCallType(Tables(), number, call.seconds, call.classByte, call.callType);
    // On a mismatch the four-decimal text shows digits that a two-decimal charge would hide.
    EXPECT_EQ(rated.charge, Amount(call.charge)) << rated.ExactChargeText().toStdString();
    EXPECT_EQ(rated.number, QString::fromUtf8(call.stored));
  }
}

// ChargeText rounds to two decimals, 12.345 giving 12.35, while ExactChargeText keeps four, giving
// 12.3450.
TEST(RatedCall, ChargeTextHasTwoDecimals) {
  EXPECT_EQ((RatedCall{Amount("0.7"), {}}.ChargeText()), "0.70");
  EXPECT_EQ((RatedCall{Amount("0"), {}}.ChargeText()), "0.00");
  EXPECT_EQ((RatedCall{Amount("12.345"), {}}.ChargeText()), "12.35");
  EXPECT_EQ((RatedCall{Amount("12.345"), {}}.ExactChargeText()), "12.3450");
  // Fen below ten keep their leading zero.
  EXPECT_EQ((RatedCall{Amount("0.05"), {}}.ChargeText()), "0.05");
  EXPECT_EQ((RatedCall{Amount("12.05"), {}}.ChargeText()), "12.05");
  EXPECT_EQ((RatedCall{Amount("0.0501"), {}}.ExactChargeText()), "0.0501");
}

// Rate tables that cannot rate a call make rating fail, so the call is never posted at a
// price the tables do not give.
TEST_F(CallRatingTest, UnusableRatesFail) {
  // A copy, so changing it leaves the suite's shared tables intact.
  RateTables zeroUnit = Tables();
  zeroUnit.classes[2].unitTime = 0;
  // Domestic class 2 with a zero unit length cannot divide a call into units, and both rating
  // paths throw.
  EXPECT_THROW(RateByNumber(zeroUnit, "01012345678", 60), RatingError);
  EXPECT_THROW(RateByCallType(zeroUnit, "1012345678", 60, 0, 2), RatingError);
  zeroUnit.classes[1].unitTime = 0;
  // A local call of 180 s fits the first period and needs no unit; one second more does, and
  // throws.
  EXPECT_EQ(RateByNumber(zeroUnit, "62345678", 180).charge, Amount("0.5"));  // no unit needed
  EXPECT_THROW(RateByNumber(zeroUnit, "62345678", 181), RatingError);
  // A negative unit length fails like a zero one.
  zeroUnit.classes[4].unitTime = -60;
  EXPECT_THROW(RateByNumber(zeroUnit, "0014155550100", 125), RatingError);

  RateTables noZoneClass = Tables();
  // Without class 5 a zone call fails, and the message names the missing class so the cause is
  // visible.
  noZoneClass.classes.erase(5);
  try {
    RateByCallType(noZoneClass, "2712345", 60, 0, 1);
    ADD_FAILURE() << "a zone call was rated without its class";
  } catch (const RatingError& e) {
    EXPECT_NE(std::string(e.what()).find("rate class 5"), std::string::npos) << e.what();
  }
  // Free calls need no class at all.
  RateTables noClasses = Tables();
  // Free extensions, and type 0 calls with class byte 225, rate to zero Money even with no classes
  // at all.
  noClasses.classes.clear();
  EXPECT_EQ(RateByNumber(noClasses, "6101", 60).charge, Money{});
  EXPECT_EQ(RateByCallType(noClasses, "01012345678", 60, 225, 0).charge, Money{});

  RateTables huge = Tables();
  // Three started minutes at INT64_MAX / 2 units each exceed the money range, so rating throws
  // instead of returning a wrapped charge.
  huge.classes[4].unitCount = Money::FromUnits(INT64_MAX / 2);
  EXPECT_THROW(RateByNumber(huge, "0014155550100", 125), RatingError);
  // The first period near the top of the range plus one 0.2 unit overflows in the addition.
  huge.classes[1].firCount = Money::FromUnits(INT64_MAX - 1);
  EXPECT_THROW(RateByNumber(huge, "62345678", 181), RatingError);
}

// Without a PhoneCTIP row no prefix is taken off, not even an empty one.
TEST_F(CallRatingTest, NoIpPrefixWithoutARow) {
  // With hasIpPrefix false, a type 2 number only gets its leading 0 and is rated as domestic: 61 s
  // starts two units at 1, giving 2.
  RateTables noPrefix = Tables();
  noPrefix.hasIpPrefix = false;
  noPrefix.ipPrefix.clear();
  const RatedCall rated = RateByCallType(noPrefix, "1795101012345678", 61, 0, 2);
  EXPECT_EQ(rated.number, "01795101012345678");
  EXPECT_EQ(rated.charge, Amount("2"));
}

// Uses a database of its own and empties every table, so the shared suite tables are not affected.
TEST(LoadRateTables, EmptyTablesGiveNoPrefixAndNoClasses) {
  TestDatabase database;
  platform::Database& db = database.Admin();
  db.Exec("delete from PhoneFL");
  db.Exec("delete from PhoneCTIP");
  db.Exec("delete from PhoneFree");
  db.Exec("delete from PhoneQuJian");
  db.Exec("delete from phone");
  // Loads through the admin connection that emptied the tables.
  const RateTables tables = LoadRateTables(db);
  EXPECT_TRUE(tables.classes.empty());
  EXPECT_FALSE(tables.hasIpPrefix);
  EXPECT_TRUE(tables.freeNumbers.isEmpty());
  EXPECT_TRUE(tables.zonePrefixes.isEmpty());
  EXPECT_TRUE(tables.extensions.isEmpty());
}

}  // namespace
}  // namespace vosk::phone
