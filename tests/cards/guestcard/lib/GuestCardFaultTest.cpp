#include "GuestCardFixture.h"

namespace guestcard_lib_test {
namespace {

// After each fault the card and the card database agree, or the result says which side holds
// what: 6 and 163 leave nothing posted, 177 says the card was debited without a posting.
struct Fault {
  const char* name;
  std::string ini;
  int expected;
  bool cardChanged;  // the card holds the debit afterwards
};

TEST_F(GuestCardTest, CardFaultsDuringADebit) {
  // The calls of a debit on this reader, counted from the first after opening: com_test,
  // icc_type_set, icc_power_on, icc_testcard, icc_read, icc_password, icc_write, icc_read.
  const std::vector<Fault> faults = {
      {"failed write", "fail_name=icc_write\nfail_call=1\n", GC_WRITE_FAILED, false},
      {"lost write", "lost_write=1\n", GC_NOT_VERIFIED, false},
      {"torn write", "torn_write=1\ntorn_bytes=40\n", GC_NOT_VERIFIED, false},
      // The three bytes that landed were the same as before: the card reads as it was.
      {"torn write of unchanged bytes", "torn_write=1\ntorn_bytes=3\n", GC_WRITE_FAILED, false},
      {"changed security code", "psc=123456000000\n", GC_PSC_REFUSED, false},
      {"card removed before the write", "remove_after=6\n", GC_UNREADABLE, false},
      {"card removed after the write", "remove_after=7\n", GC_UNREADABLE, true},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    TearDown();
    SetUp();
    Start();
    WriteIni(f.ini);
    EXPECT_EQ(SGuestCost(Request(23.45, 10)), f.expected);
    EXPECT_EQ(CardMoney(), f.cardChanged ? "10000|87" : "12345|77");
    if (!f.cardChanged) {
      EXPECT_EQ(ReadCard(), IssuedCard());
    }
    EXPECT_EQ(Account(), "123.4500|77\n");
    EXPECT_EQ(LogRows(), "");
  }
}

TEST_F(GuestCardTest, TornWriteThatLandedWholeIsPosted) {
  // The driver reports a failure after writing every byte: the card holds the debit, so it is
  // posted.
  Start();
  WriteIni("torn_write=1\ntorn_bytes=224\n");
  EXPECT_EQ(SGuestCost(Request(23.45, 10)), GC_DONE);
  EXPECT_EQ(CardMoney(), "10000|87");
  EXPECT_EQ(Account(), "100.0000|87\n");
}

TEST_F(GuestCardTest, TornKeyWriteRestoresTheOldKey) {
  Start();
  WriteIni("torn_write=1\ntorn_bytes=5\n");
  EXPECT_EQ(SChangeUserKey("1A2B3C", "ABCDEF"), GC_KEY_NOT_VERIFIED);
  EXPECT_EQ(ReadCard(), IssuedCard());
  EXPECT_EQ(Rows("SELECT Password FROM Card"), "\n");
}

TEST_F(GuestCardTest, DatabaseStoppedBeforeTheDebit) {
  Start();
  DropConnections();
  EXPECT_EQ(SGuestCost(Request(23.45, 10)), GC_COST_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "10000|87");  // the card was debited, the database was not
  EXPECT_EQ(Account(), "123.4500|77\n");
  EXPECT_EQ(LogRows(), "");
}

TEST_F(GuestCardTest, DatabaseFailingAtCommitAfterTheCardWasWritten) {
  // A check that fails only when the posting commits, after the card was written and
  // verified: the posting is gone entirely and the result says the card holds the recharge.
  Sql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
      "$$ BEGIN RAISE EXCEPTION 'stopped'; END $$");
  Sql("CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON cardlog DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION refuse()");
  Start();
  EXPECT_EQ(SFillMoney(Request(50)), GC_FILL_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "17345|77");
  EXPECT_EQ(Account(), "123.4500|77\n");
  EXPECT_EQ(LogRows(), "");
  // The library goes on working with the next request.
  Sql("DROP TRIGGER refuse ON cardlog");
  Sql("UPDATE Card SET Amount = 173.45");
  EXPECT_EQ(SGuestCost(Request(73.45)), GC_DONE);
  EXPECT_EQ(Account(), "100.0000|77\n");
}

}  // namespace
}  // namespace guestcard_lib_test
