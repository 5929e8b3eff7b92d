#include <cstdio>
#include <future>
#include <map>

#include "GuestCardFixture.h"
#include "WaitFor.h"

namespace guestcard_lib_test {
namespace {

// After each fault the card and the card database agree, or the result says which side holds
// what: 6 and 163 leave nothing posted, 177 says the card was debited without a posting. A
// card that could not be read back after the write (or before it) leaves the write's record,
// and the card's next read settles it; every other fault takes the record away at once.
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
    Restart();
    WriteIni(f.ini);
    EXPECT_EQ(SGuestCost(Request(23.45, 10)), f.expected);
    EXPECT_EQ(CardMoney(), f.cardChanged ? "10000|87" : "12345|77");
    if (!f.cardChanged) {
      EXPECT_EQ(ReadCard(), IssuedCard());
    }
    EXPECT_EQ(Account(), "123.4500|77\n");
    EXPECT_EQ(LogRows(), "");
    EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"),
              f.expected == GC_UNREADABLE ? "1\n" : "0\n");
    WriteIni("");
    std::uint8_t buffer[256];
    EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
    EXPECT_EQ(Account(), f.cardChanged ? "100.0000|87\n" : "123.4500|77\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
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

// A torn write whose old card cannot be written back, or does not read back as it was, leaves
// a card that is neither: nothing is posted and the result says so. The debit that follows
// on such a card is never taken, whatever balance the card shows.
TEST_F(GuestCardTest, ATornWriteThatCannotBeUndoneLeavesTheCardStateUnknown) {
  struct Torn {
    const char* name;
    std::string ini;  // the first write is torn after 40 bytes, into block A
    int expected;
    bool restored;  // the card holds the old image again
  };
  // A debit's driver calls from the first read: icc_read, icc_password, icc_write (torn),
  // icc_read, icc_write (the old card back), icc_read.
  const std::vector<Torn> cases = {
      {"written back", "", GC_NOT_VERIFIED, true},
      // It may have landed, but nobody can see that it did.
      {"card unreadable after writing back", "fail_name=icc_read\nfail_call=3\n",
       GC_CARD_STATE_UNKNOWN, true},
      {"writing back fails", "fail_name=icc_write\nfail_call=2\n", GC_CARD_STATE_UNKNOWN, false},
      {"writing back is lost", "lost_write=2\n", GC_CARD_STATE_UNKNOWN, false},
  };
  for (const Torn& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteIni("torn_write=1\ntorn_bytes=40\n" + c.ini);
    EXPECT_EQ(SGuestCost(Request(23.45, 10)), c.expected);
    EXPECT_EQ(Account(), "123.4500|77\n");
    EXPECT_EQ(LogRows(), "");
    EXPECT_EQ(ReadCard() == IssuedCard(), c.restored);
  }

  // The last card holds the first bytes of the new block A and the rest of the old one: its
  // balance deciphers to a sum it never had. The write's record knows both states and the card
  // shows neither: the card is refused, whatever balance it shows, until an operator decides;
  // the read hands back no balance.
  WriteIni("");
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_CARD_UNSETTLED);
  EXPECT_EQ(GetF64(buffer, field::kRecordBalance), 0.0);
  EXPECT_EQ(GetU32(buffer, field::kPoints), 0u);
  const double shown = CardRecord().Balance();
  ASSERT_GT(shown, 123.45);
  const CardBytes torn = ReadCard();
  EXPECT_EQ(SGuestCost(Request(std::min(shown, 1000.0))), GC_CARD_UNSETTLED);
  EXPECT_EQ(SFillMoney(Request(1)), GC_CARD_UNSETTLED);
  EXPECT_EQ(ReadCard(), torn);
  EXPECT_EQ(Account(), "123.4500|77\n");
  EXPECT_EQ(LogRows(), "");
  // Without the record the torn block fails its own check.
  Sql("DELETE FROM CardPending");
  EXPECT_EQ(SReadGuestInfo(buffer), GC_UNREADABLE);
  EXPECT_EQ(SGuestCost(Request(1)), GC_UNREADABLE);

  // A tear into the second half of block A, without the card database: the station keeps the
  // record itself and refuses the card while it cannot settle it; a station without the record
  // finds a card that fails its checks. Neither debits it.
  Restart(false);
  WriteIni("torn_write=1\ntorn_bytes=46\nlost_write=2\n");
  EXPECT_EQ(SGuestCost(Request(23.45, 10)), GC_CARD_STATE_UNKNOWN);
  WriteIni("");
  EXPECT_EQ(SReadGuestInfo(buffer), GC_CARD_UNSETTLED);
  EXPECT_EQ(SGuestCost(Request(1)), GC_CARD_UNSETTLED);
  ASSERT_EQ(std::remove(Path("GuestCardPending.dat").c_str()), 0);
  EXPECT_EQ(SReadGuestInfo(buffer), GC_UNREADABLE);
  EXPECT_EQ(SGuestCost(Request(1)), GC_UNREADABLE);
  EXPECT_EQ(SFillMoney(Request(1)), GC_UNREADABLE);
}

// A card written before block A carried its check, whose debit ended unknown: the card still as
// it was, or with the old values written back in the form with the check. Either way the next
// read finds it as it was, and settles the record with nothing posted.
TEST_F(GuestCardTest, AWriteToACardOfThePreviousFormatThatEndedUnknownSettlesAsItWas) {
  const struct {
    const char* name;
    std::string ini;  // a debit's calls from the first read: icc_read, icc_password, icc_write,
                      // icc_read, then, after a tear, icc_write and icc_read
  } cases[] = {
      {"never landed, not read back", "lost_write=1\nfail_name=icc_read\nfail_call=2\n"},
      {"torn, written back, not read again",
       "torn_write=1\ntorn_bytes=60\nfail_name=icc_read\nfail_call=3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteCard(PreviousFormat(IssuedCard()));
    TakeLog();
    WriteIni(c.ini);
    EXPECT_NE(SGuestCost(Request(23.45, 10)), GC_DONE);
    WriteIni("");
    EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "1\n");
    EXPECT_EQ(CardMoney(), "12345|77");
    std::uint8_t buffer[256];
    EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
    EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
    EXPECT_EQ(Account(), "123.4500|77\n");
    EXPECT_EQ(LogRows(), "");
  }
}

// A card written before block A carried its check (zero there), debited without the card
// database: the write is torn, and so is the writing back of the old values, at each point
// around block A (bytes 34-49 of the write, enciphered as two halves of 8). Another station
// without the card database, which has no record of the write, either refuses the card or
// finds the balance and points before or after the debit, never another sum.
TEST_F(GuestCardTest, TornRepairsOfACardOfThePreviousFormatNeverReadAsAnotherCard) {
  GuestRecord r = IssuedRecord();
  r.SetBalance(100.00);
  r.SetPoints(50);
  const CardBytes previous = PreviousFormat(*ImageFromRecord(r, Key()));
  const auto shows = [](const std::uint8_t* record) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %u", GetF64(record, field::kRecordBalance),
                  GetU32(record, field::kPoints));
    return std::string(text);
  };

  Start(false);
  std::uint8_t buffer[256];
  std::map<std::string, int> seen;
  for (int first : {0, 40, 44, 46, 50, 60, 100}) {
    for (int second = 30; second <= (first == 0 ? 30 : 56); ++second) {
      SCOPED_TRACE("first write torn after " + std::to_string(first) + " bytes, the old values " +
                   std::to_string(second));
      WriteCard(previous);
      std::remove(Path("GuestCardPending.dat").c_str());
      TakeLog();  // the writes count from here
      WriteIni(first == 0 ? ""
                          : "torn_write=1,2\ntorn_bytes=" + std::to_string(first) + "," +
                                std::to_string(second) + "\n");
      SGuestCost(Request(0.07, 7));
      WriteIni("");
      std::remove(Path("GuestCardPending.dat").c_str());  // the station that wrote it is elsewhere
      const int read = SReadGuestInfo(buffer);
      if (read == GC_UNREADABLE) {
        ++seen["refused"];
        EXPECT_EQ(shows(buffer), "0.00 0");
        EXPECT_EQ(SGuestCost(Request(1)), GC_UNREADABLE);
        continue;
      }
      EXPECT_EQ(read, GC_NO_DATABASE);
      const std::string shown = shows(buffer);
      ++seen[shown];
      EXPECT_TRUE(shown == "100.00 50" || shown == "99.93 57") << shown;
    }
  }
  // The table reaches every outcome: the card as it was, as debited, and refused.
  EXPECT_GT(seen["100.00 50"], 0);
  EXPECT_GT(seen["99.93 57"], 0);
  EXPECT_GT(seen["refused"], 0);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GuestCardTest, ATornKeyWriteThatCannotBeUndoneLeavesTheCardStateUnknown) {
  Start();
  WriteIni("torn_write=1\ntorn_bytes=5\nlost_write=2\n");
  EXPECT_EQ(SChangeUserKey("1A2B3C", "ABCDEF"), GC_CARD_STATE_UNKNOWN);
  EXPECT_NE(ReadCard(), IssuedCard());
  EXPECT_EQ(Rows("SELECT Password FROM Card"), "\n");
  WriteIni("");
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_UNREADABLE);  // block B deciphers to no date
}

// A card database that answers but refuses the posting: the card is not written at all.
TEST_F(GuestCardTest, ARefusedPostingLeavesTheCardAsItWas) {
  struct Refusal {
    const char* name;
    std::vector<std::string> sql;
    bool fill;
  };
  const std::vector<Refusal> cases = {
      {"the account cannot pay", {"UPDATE Card SET Amount = 23.44"}, false},
      {"no account row updated",
       {"CREATE FUNCTION skip() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$",
        "CREATE TRIGGER skip BEFORE UPDATE ON Card FOR EACH ROW EXECUTE FUNCTION skip()"},
       false},
      {"the update fails",
       {"ALTER TABLE Card ADD CONSTRAINT no_more CHECK (XFamount < 0) NOT VALID"},
       false},
      {"the recharge update fails",
       {"ALTER TABLE Card ADD CONSTRAINT no_more CHECK (LJamount < 0) NOT VALID"},
       true},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const std::string& sql : c.sql) Sql(sql);
    const std::string account = Account();
    TakeLog();
    EXPECT_EQ(c.fill ? SFillMoney(Request(23.45)) : SGuestCost(Request(23.45, 10)),
              GC_POSTING_REFUSED);
    for (const std::string& line : TakeLog()) EXPECT_NE(line.rfind("icc_write", 0), 0u) << line;
    EXPECT_EQ(ReadCard(), IssuedCard());
    EXPECT_EQ(Account(), account);
    EXPECT_EQ(LogRows(), "");
  }
}

TEST_F(GuestCardTest, DatabaseStoppedBeforeTheDebit) {
  Start();
  DropConnections();
  EXPECT_EQ(SGuestCost(Request(23.45, 10)), GC_COST_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "10000|87");  // the card was debited, the database was not
  EXPECT_EQ(Account(), "123.4500|77\n");
  EXPECT_EQ(LogRows(), "");
}

// Without the card database a station keeps the record of a write itself, and only while the
// write's outcome is unknown: a card that reads as it was settles the record there; one that
// shows the debit is refused until the database is back, which then takes the record over and
// posts it. A station that cannot keep its record does not write the card.
TEST_F(GuestCardTest, WithoutTheDatabaseAStationKeepsItsOwnRecord) {
  Start(false);
  const std::string file = Path("GuestCardPending.dat");
  std::filesystem::create_directory(file);
  TakeLog();
  EXPECT_EQ(SGuestCost(Request(1)), GC_POSTING_REFUSED);
  for (const std::string& line : TakeLog()) EXPECT_NE(line.rfind("icc_write", 0), 0u) << line;
  std::filesystem::remove(file);

  EXPECT_EQ(SGuestCost(Request(1)), GC_COST_NOT_POSTED);
  EXPECT_EQ(SFillMoney(Request(1)), GC_FILL_NOT_POSTED);
  TakeLog();  // the switches count the calls from here
  WriteIni("lost_write=1\n");
  EXPECT_EQ(SGuestCost(Request(1)), GC_NOT_VERIFIED);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Torn and written back, but the card could not be read again: it reads as it was later.
  TakeLog();
  WriteIni("torn_write=1\ntorn_bytes=40\nfail_name=icc_read\nfail_call=3\n");
  EXPECT_EQ(SGuestCost(Request(2.45, 10)), GC_CARD_STATE_UNKNOWN);
  EXPECT_TRUE(std::filesystem::exists(file));
  WriteIni("");
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_NO_DATABASE);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Torn after block A landed: the card holds a debit that this station cannot post yet.
  TakeLog();
  WriteIni("torn_write=1\ntorn_bytes=60\nlost_write=2\n");
  EXPECT_EQ(SGuestCost(Request(12.34, 10)), GC_CARD_STATE_UNKNOWN);
  WriteIni("");
  EXPECT_EQ(SReadGuestInfo(buffer), GC_CARD_UNSETTLED);
  EXPECT_EQ(SGuestCost(Request(1)), GC_CARD_UNSETTLED);
  EXPECT_EQ(CardMoney(), "11111|87");
  // The database is back: it takes the record over at once, where any station settles it.
  ASSERT_EQ(SConnectDB(), 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Rows("SELECT NewAmount, NewIntegral FROM CardPending"), "111.1100|87\n");
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  EXPECT_EQ(Account(), "111.1100|87\n");
  EXPECT_EQ(LogRows(), "0|514|12.3400|10|\n");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
}

// The card database lost while the card is written: the posting may have been made or not, so
// the result says it is pending, and the card's next read with the database posts it once.
TEST_F(GuestCardTest, DatabaseLostWhileTheCardIsWritten) {
  Start();
  WriteIni("write_delay_ms=120000\n");
  auto debit = std::async(std::launch::async, [&] { return SGuestCost(Request(12.34, 10)); });
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return ReadFile("calls.log").find("icc_write") != std::string::npos; }));
  DropConnections();
  WriteFile("write.release", "");
  EXPECT_EQ(debit.get(), GC_POSTING_PENDING);
  WriteIni("");
  EXPECT_EQ(CardMoney(), "11111|87");
  EXPECT_EQ(Account(), "123.4500|77\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "1\n");
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_NO_DATABASE);
  ASSERT_EQ(SConnectDB(), 1);
  for (int read = 0; read < 2; ++read) EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  EXPECT_EQ(Account(), "111.1100|87\n");
  EXPECT_EQ(LogRows(), "0|514|12.3400|10|\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
}

// The card database lost while it stores the write's record: the record may be there or not,
// so the card is not written. Without the database the next debit goes on as before.
TEST_F(GuestCardTest, DatabaseLostWhileTheWriteIsRecorded) {
  Sql("CREATE FUNCTION lose() RETURNS trigger LANGUAGE plpgsql AS "
      "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$");
  Sql("CREATE TRIGGER lose BEFORE INSERT ON CardPending FOR EACH ROW EXECUTE FUNCTION lose()");
  Start();
  TakeLog();
  EXPECT_EQ(SGuestCost(Request(12.34, 10)), GC_POSTING_REFUSED);
  for (const std::string& line : TakeLog()) EXPECT_NE(line.rfind("icc_write", 0), 0u) << line;
  EXPECT_EQ(ReadCard(), IssuedCard());
  EXPECT_EQ(SGuestCost(Request(12.34, 10)), GC_COST_NOT_POSTED);
  EXPECT_EQ(CardMoney(), "11111|87");
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(Path("GuestCardPending.dat")));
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
