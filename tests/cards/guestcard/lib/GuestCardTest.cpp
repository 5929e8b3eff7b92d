/*
 * Drives the library's exported calls on one simulated card and checks, after each call, both the
 * card image (through CardMoney and CardRecord) and the card database (through Account, Rows and
 * LogRows). Every test must call Start before any operation: it connects the database or sets the
 * group directly, opens the reader and empties the driver log. ResultCodeTest runs a table of
 * cases, each on a fresh card, reader and database, and requires that any result other than
 * GC_DONE leaves the card bytes, the account and cardlog unchanged. TakeLog is used to tell
 * whether an operation reached the card driver at all.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "GuestCardFixture.h"

namespace guestcard_lib_test {
namespace {

// One card through its life, with the card bytes and the card database worked out by hand
// after every step.
TEST_F(GuestCardTest, RoundTripKeepsCardAndDatabaseInStep) {
  Start();
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  // The read record holds the balance as a double in yuan, while CardMoney reads fen from the card
  // image.
  EXPECT_EQ(GetF64(buffer, field::kRecordBalance), 123.45);
  EXPECT_EQ(GetU32(buffer, field::kPoints), 77u);

  // Debit 23.45 yuan, earn 10 points, at station 5.
  CardRequest cost = Request(23.45, 10);
  cost.Station = 5;
  ASSERT_EQ(SGuestCost(cost), GC_DONE);
  // 123.45 - 23.45 = 100.00 yuan, which is 10000 fen; 77 + 10 = 87 points.
  EXPECT_EQ(CardMoney(), "10000|87");
  GuestRecord card = CardRecord();
  EXPECT_EQ(card.Station(), 5);
  // The previous balance is kept on the card as a float of fen from before the debit: 12345.
  EXPECT_EQ(GetF32(ReadCard().data(), field::kPreviousBalance), 12345.0f);  // fen on the card
  EXPECT_EQ(card.PreviousPoints(), 77);
  EXPECT_EQ(Account(), "100.0000|87\n");
  EXPECT_EQ(Rows("SELECT XFamount, AddUpIntegral, opmanid, billcode, SPARE1, stationid "
                 "FROM Card, cardlog WHERE id = 0"),
            "23.4500|10|op7|B-1|note|5\n");

  // Recharge 50 yuan paid with 45.
  CardRequest fill = Request(50);
  fill.PaidAmount = 45;
  std::strcpy(fill.UserKey, "000000");  // a recharge does not ask for the user key
  ASSERT_EQ(SFillMoney(fill), GC_DONE);
  EXPECT_EQ(CardMoney(), "15000|87");
  EXPECT_EQ(CardRecord().Station(), 5);
  // LJamount grows by the 50 recharged and SSamount by the 45 paid; the balance becomes 100 + 50 =
  // 150.
  EXPECT_EQ(Rows("SELECT Amount, LJamount, SSamount FROM Card"), "150.0000|50.0000|45.0000\n");

  // Redeem 30 points: the balance stays.
  ASSERT_EQ(SGuestCost(Request(0, 30, GC_OP_REDEMPTION)), GC_DONE);
  // A redemption with amount 0 takes only points: 87 - 30 = 57.
  EXPECT_EQ(CardMoney(), "15000|57");
  EXPECT_EQ(Account(), "150.0000|57\n");

  // 150.01 yuan is one fen too many: nothing changes anywhere.
  TakeLog();
  EXPECT_EQ(SGuestCost(Request(150.01)), GC_OVER_BALANCE);
  EXPECT_EQ(CardMoney(), "15000|57");
  // rfind with position 0 matches only at the line's start, so no logged call may begin with
  // icc_write.
  for (const std::string& line : TakeLog()) EXPECT_NE(line.rfind("icc_write", 0), 0u) << line;

  // Take back 20 yuan of a consumption and the 5 points it earned.
  ASSERT_EQ(SGuestCost(Request(20, 5, GC_OP_TAKE_BACK)), GC_DONE);
  // A take-back adds money and removes points: 15000 + 2000 = 17000 fen and 57 - 5 = 52; XFamount
  // drops to 23.45 - 20 = 3.45.
  EXPECT_EQ(CardMoney(), "17000|52");
  EXPECT_EQ(Rows("SELECT Amount, Integral, XFamount FROM Card"), "170.0000|52|3.4500\n");

  // A new user key, given in lower case, is stored upper-case.
  ASSERT_EQ(SChangeUserKey("1A2B3C", "a1b2c3"), GC_DONE);
  EXPECT_EQ(CardRecord().UserKey(), "A1B2C3");
  EXPECT_EQ(Rows("SELECT Password FROM Card"), "A1B2C3\n");
  // Request still carries the old key 1A2B3C, so the debit is refused.
  EXPECT_EQ(SGuestCost(Request(1)), GC_WRONG_USER_KEY);

  // The refused 150.01 debit, the refused debit after the key change and the key change itself add
  // no rows; the take-back is logged with a negative amount and negative points.
  EXPECT_EQ(LogRows(),
            "0|514|23.4500|10|\n"
            "1|4|45.0000||50.0000\n"
            "2|16384|0.0000|30|\n"
            "3|514|-20.0000|-5|\n");
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  // The whole balance can always be spent.
  CardRequest all = Request(170);
  std::strcpy(all.UserKey, "A1B2C3");
  // 170 yuan is exactly 17000 fen, the whole balance, so it is not over the balance.
  EXPECT_EQ(SGuestCost(all), GC_DONE);
  EXPECT_EQ(CardMoney(), "0|52");
  EXPECT_EQ(Account(), "0.0000|52\n");
}

// Amounts whose fen are below ten reach the card and both tables exactly, each way.
TEST_F(GuestCardTest, FewFenTravelExactly) {
  Start();
  ASSERT_EQ(SGuestCost(Request(0.05)), GC_DONE);
  ASSERT_EQ(SGuestCost(Request(12.05)), GC_DONE);
  // The two debits total 12.10 yuan: 12345 - 1210 = 11135 fen.
  EXPECT_EQ(CardMoney(), "11135|77");
  EXPECT_EQ(Account(), "111.3500|77\n");
  ASSERT_EQ(SFillMoney(Request(0.05)), GC_DONE);
  ASSERT_EQ(SFillMoney(Request(12.05)), GC_DONE);
  // The two recharges add the 1210 fen back.
  EXPECT_EQ(CardMoney(), "12345|77");
  EXPECT_EQ(Rows("SELECT Amount, XFamount, LJamount, SSamount FROM Card"),
            "123.4500|12.1000|12.1000|12.1000\n");
  EXPECT_EQ(Rows("SELECT id, optype, opamount, Cost, FullAmount FROM cardlog ORDER BY id"),
            "0|514|0.0500|0.0500|\n"
            "1|514|12.0500|12.0500|\n"
            "2|4|0.0500||0.0500\n"
            "3|4|12.0500||12.0500\n");
}

// Every point on the card can be redeemed, and none are left anywhere; one more is refused.
TEST_F(GuestCardTest, RedeemingAllThePointsLeavesNone) {
  Start();
  // 78 points is one more than the card's 77.
  EXPECT_EQ(SGuestCost(Request(0, 78, GC_OP_REDEMPTION)), GC_NOT_ENOUGH_POINTS);
  ASSERT_EQ(SGuestCost(Request(0, 77, GC_OP_REDEMPTION)), GC_DONE);
  EXPECT_EQ(CardMoney(), "12345|0");
  EXPECT_EQ(Account(), "123.4500|0\n");
  EXPECT_EQ(LogRows(), "0|16384|0.0000|77|\n");
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  // With no points left, even one is refused.
  EXPECT_EQ(SGuestCost(Request(0, 1, GC_OP_REDEMPTION)), GC_NOT_ENOUGH_POINTS);
}

// Picks which exported call Run makes for a case.
enum class Op { kRead, kCost, kFill, kKey };

struct Case {
  const char* name;
  Op op;
  int expected;
  bool touchesCard;  // any driver call after the reader was opened
  // Runs after Start but before the log is emptied, so driver calls made here do not count as
  // touching the card.
  std::function<void(GuestCardTest&)> setUp;
  // Edits the default request of 10 yuan and 0 points before it is sent.
  std::function<void(CardRequest&)> request;
};

class ResultCodeTest : public GuestCardTest {
 protected:
  int Run(const Case& c) {
    CardRequest q = Request(10, 0);
    if (c.request) c.request(q);
    switch (c.op) {
      case Op::kRead:
        // Filling with 0xEE lets ExpectReadRecord see whether the call wrote a whole record over
        // the buffer.
        buffer_.fill(0xEE);
        return SReadGuestInfo(buffer_.data());
      case Op::kCost:
        return SGuestCost(q);
      case Op::kFill:
        return SFillMoney(q);
      case Op::kKey:
        // The card's key is 1A2B3C; the case's setUp decides whether that still matches.
        return SChangeUserKey("1A2B3C", "ABCDEF");
    }
    // Reached only for an Op value outside the enumeration.
    return -1;
  }

  // What a read handed back: the card's record when the card was read, else the default one,
  // with no balance and no points, whatever the card deciphered to.
  void ExpectReadRecord(int result) {
    // These four codes mean the card itself was read, so its balance and points come back; any
    // other code must yield the default record.
    switch (result) {
      case GC_IN_AGREEMENT:
      case GC_NO_DATABASE:
      case GC_BALANCE_DIFFERS:
      case GC_POINTS_DIFFER:
        EXPECT_EQ(GetF64(buffer_.data(), field::kRecordBalance), 123.45);
        EXPECT_EQ(GetU32(buffer_.data(), field::kPoints), 77u);
        break;
      default: {
        // The default record depends on the date, so it is built with today's date in whole days
        // of the system clock.
        const auto today = std::chrono::year_month_day{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        EXPECT_EQ(buffer_, DefaultGuestRecord(today).bytes);
      }
    }
  }

  CardBytes buffer_{};
};

TEST_F(ResultCodeTest, EveryCodeOfTheOperations) {
  // Makes a setUp that writes the given text as the simulator's ini.
  const auto ini = [](std::string text) { return [text](GuestCardTest& t) { t.WriteIni(text); }; };
  // Makes a setUp that alters the issued record, enciphers it again with the group key and writes
  // it as the card.
  const auto card = [](std::function<void(GuestRecord&)> change) {
    return [change](GuestCardTest& t) {
      GuestRecord r = IssuedRecord();
      change(r);
      t.WriteCard(*ImageFromRecord(r, Key()));
    };
  };
  const auto otherChip = [](GuestCardTest& t) {
    CardBytes b = IssuedCard();
    // Changing the image's first byte gives the card a chip header the library refuses.
    b[0] = 0x92;
    t.WriteCard(b);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {"done", Op::kCost, GC_DONE, true, nullptr, nullptr},
      {"reader not ready", Op::kCost, GC_NOT_READY, true, ini("ready=0\n"), nullptr},
      {"reader closed", Op::kFill, GC_NOT_OPENED, false, [](GuestCardTest&) { CloseSCard(); },
       nullptr},
      {"no card", Op::kCost, GC_NO_CARD, true, ini("present=0\n"), nullptr},
      {"read fails", Op::kRead, GC_UNREADABLE, true, ini("fail_name=icc_read\nfail_call=1\n"),
       nullptr},
      {"wrong group password", Op::kKey, GC_UNREADABLE, true,
       [](GuestCardTest&) { SetGroupIDPW(kGroup, "wrong"); }, nullptr},
      {"wrong group password, read", Op::kRead, GC_UNREADABLE, true,
       [](GuestCardTest&) { SetGroupIDPW(kGroup, "wrong"); }, nullptr},
      {"chip header", Op::kCost, GC_WRONG_CHIP, true, otherChip, nullptr},
      {"chip header, read", Op::kRead, GC_WRONG_CHIP, true, otherChip, nullptr},
      {"marker", Op::kFill, GC_NO_MARKER, true,
       card([](GuestRecord& r) { r.bytes[field::kMarker] = 'X'; }), nullptr},
      {"security code", Op::kCost, GC_PSC_REFUSED, true, ini("psc=E2581E000000\n"), nullptr},
      {"write fails", Op::kFill, GC_WRITE_FAILED, true, ini("fail_name=icc_write\nfail_call=1\n"),
       nullptr},
      {"other card id", Op::kCost, GC_OTHER_CARD, true, nullptr,
       [](CardRequest& q) {
         // The string still reads "C0001" up to its zero, yet the expected result is
         // GC_OTHER_CARD, so the card id is compared over bytes past the terminator as well.
         q.CardID[6] = 'X';  // after the terminating zero
       }},
      {"other group", Op::kRead, GC_OTHER_GROUP, true,
       [](GuestCardTest&) { SetGroupIDPW(8, kPassword); }, nullptr},
      {"wrong user key", Op::kCost, GC_WRONG_USER_KEY, true, nullptr,
       [](CardRequest& q) { std::strcpy(q.UserKey, "1a2b3c"); }},
      {"wrong old key", Op::kKey, GC_WRONG_USER_KEY, true,
       card([](GuestRecord& r) { r.bytes[field::kUserKey] = 0x1B; }), nullptr},
      {"over balance", Op::kCost, GC_OVER_BALANCE, true, nullptr,
       [](CardRequest& q) { q.Amount = 123.46; }},
      {"redemption over balance", Op::kCost, GC_OVER_BALANCE, true, nullptr,
       [](CardRequest& q) {
         // 200 yuan exceeds the 123.45 balance, and a redemption is still refused for it.
         q.Amount = 200;
         q.OpType = GC_OP_REDEMPTION;
       }},
      {"lost write", Op::kCost, GC_NOT_VERIFIED, true, ini("lost_write=1\n"), nullptr},
      {"lost key write", Op::kKey, GC_KEY_NOT_VERIFIED, true, ini("lost_write=1\n"), nullptr},
      {"points redemption", Op::kCost, GC_NOT_ENOUGH_POINTS, true, nullptr,
       [](CardRequest& q) {
         q.Points = 78;
         q.OpType = GC_OP_REDEMPTION;
       }},
      {"take-back points", Op::kCost, GC_NOT_ENOUGH_POINTS, true, nullptr,
       [](CardRequest& q) {
         q.Amount = 1e6;  // never refused for its amount
         q.Points = 78;
         q.OpType = GC_OP_TAKE_BACK;
       }},
      {"balance differs", Op::kRead, GC_BALANCE_DIFFERS, true,
       [](GuestCardTest& t) { t.Sql("UPDATE Card SET Amount = 123.44"); }, nullptr},
      {"points differ", Op::kRead, GC_POINTS_DIFFER, true,
       [](GuestCardTest& t) { t.Sql("UPDATE Card SET Integral = 78"); }, nullptr},
      {"unknown to the database reads", Op::kRead, GC_IN_AGREEMENT, true,
       [](GuestCardTest& t) { t.Sql("DELETE FROM Card"); }, nullptr},
      {"unknown card", Op::kCost, GC_UNKNOWN_CARD, false,
       [](GuestCardTest& t) { t.Sql("DELETE FROM Card"); }, nullptr},
      {"inactive card", Op::kFill, GC_UNKNOWN_CARD, false,
       [](GuestCardTest& t) { t.Sql("UPDATE Card SET Status = '1'"); }, nullptr},
      {"stopped card", Op::kCost, GC_CARD_STOPPED, false,
       [](GuestCardTest& t) { t.Sql("UPDATE Card SET Status = '2'"); }, nullptr},
      {"negative amount", Op::kCost, GC_BAD_REQUEST, false, nullptr,
       [](CardRequest& q) { q.Amount = -0.01; }},
      {"amount not a number", Op::kFill, GC_BAD_REQUEST, false, nullptr,
       [nan](CardRequest& q) { q.Amount = nan; }},
      {"infinite paid amount", Op::kFill, GC_BAD_REQUEST, false, nullptr,
       [inf](CardRequest& q) { q.PaidAmount = inf; }},
      {"amount beyond 32 bits of fen", Op::kCost, GC_BAD_REQUEST, false, nullptr,
       [](CardRequest& q) { q.Amount = 42949672.96; }},
      {"recharge beyond the card's field", Op::kFill, GC_BAD_REQUEST, true, nullptr,
       [](CardRequest& q) { q.Amount = 42949672.95; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh card, reader and database; the fixture's own SetUp already ran
    // once before the test body.
    TearDown();
    SetUp();
    Start();
    if (c.setUp) c.setUp(*this);
    TakeLog();
    const CardBytes before = ReadCard();
    const std::string account = Account();
    const int result = Run(c);
    EXPECT_EQ(result, c.expected);
    if (c.op == Op::kRead) ExpectReadRecord(result);
    // A case touches the card when any driver call was logged after setUp.
    EXPECT_EQ(!TakeLog().empty(), c.touchesCard);
    // A refused operation must leave the card bytes, the account and cardlog exactly as they were.
    if (c.expected != GC_DONE) {
      EXPECT_EQ(ReadCard(), before);
      EXPECT_EQ(Account(), account);
      EXPECT_EQ(LogRows(), "");
    }
    TearDown();
  }
}

// Only the exported functions: an opened reader type that does not exist, null pointers, keys
// that are not 6 hex digits, and no card database at all.
TEST_F(GuestCardTest, InterfaceEdges) {
  // Reader type 9 is not one the library opens.
  EXPECT_EQ(OPenSCard(9, 1, GC_CARD_SLE4442), GC_OPEN_FAILED);
  // A null password is refused before any reader is opened.
  EXPECT_EQ(SetGroupIDPW(kGroup, nullptr), GC_BAD_REQUEST);
  // Start(false) sets the group directly, so no card database is connected.
  Start(false);
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(nullptr), GC_BAD_REQUEST);
  EXPECT_EQ(SChangeUserKey(nullptr, "ABCDEF"), GC_BAD_REQUEST);
  EXPECT_EQ(SChangeUserKey("1A2B3C", nullptr), GC_BAD_REQUEST);
  for (const char* key : {"ABCDE", "ABCDEG", "ABCDEF0", ""})
    EXPECT_EQ(SChangeUserKey("1A2B3C", key), GC_BAD_REQUEST) << key;
  // None of these refusals reached the card driver.
  EXPECT_TRUE(TakeLog().empty());

  // Without a card database the card still changes, and the result says it was not posted.
  EXPECT_EQ(SReadGuestInfo(buffer), GC_NO_DATABASE);
  EXPECT_EQ(GetF64(buffer, field::kRecordBalance), 123.45);
  // The debit still reaches the card: 12345 - 45 = 12300 fen.
  EXPECT_EQ(SGuestCost(Request(0.45)), GC_COST_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "12300|77");
  EXPECT_EQ(SFillMoney(Request(0.004)), GC_FILL_NOT_POSTED);  // rounds to no fen
  EXPECT_EQ(CardMoney(), "12300|77");
  // 0.016 yuan rounds to 2 fen: 12300 + 2 = 12302.
  EXPECT_EQ(SFillMoney(Request(0.016)), GC_FILL_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "12302|77");
  // Nothing was posted, so the account keeps its values from before.
  EXPECT_EQ(Account(), "123.4500|77\n");
}

}  // namespace
}  // namespace guestcard_lib_test
