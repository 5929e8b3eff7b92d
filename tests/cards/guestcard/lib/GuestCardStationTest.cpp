#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "FromProgramFolder.h"
#include "GuestCardFixture.h"
#include "WaitFor.h"

extern char** environ;

namespace guestcard_lib_test {
namespace {

// Two selling stations, each a process with its own reader and card, on one card database.
class GuestCardStationTest : public GuestCardTest {
 protected:
  void SetUp() override {
    GuestCardTest::SetUp();
    char folder[] = "/tmp/guestcard-station-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    other_ = folder;
    GuestRecord r = IssuedRecord();
    PutFieldText(r.bytes.data(), field::kCardId, field::kCardIdWidth, "C0002");
    const CardBytes image = *ImageFromRecord(r, Key());
    std::ofstream(other_ + "/card.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), image.size());
    Sql("INSERT INTO Card (CardID, Status, Amount, Integral) VALUES ('C0002', '0', 123.45, 77)");
  }
  void TearDown() override {
    std::filesystem::remove_all(other_);
    GuestCardTest::TearDown();
  }

  // Starts a station debiting the card in the simulator folder; its result goes to "result".
  pid_t Station(const std::string& folder, const char* cardId, const char* amount) {
    return Spawn({cardId, amount}, folder, folder);
  }
  // Starts a station at home in `home` (its own files, its result in "result") working on the
  // card in `sim`.
  pid_t Spawn(const std::vector<std::string>& args, const std::string& home,
              const std::string& sim) {
    setenv("GUESTCARD_SIM_DIR", sim.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
    const std::string out = home + "/result";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(GUESTCARD_STATION)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, GUESTCARD_STATION, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    setenv("GUESTCARD_SIM_DIR", dir_.c_str(), 1);
    return pid;
  }
  // The card read at the other station: "result balance points".
  std::string ReadAtTheOtherStation() {
    const pid_t pid = Spawn({"read"}, other_, dir_);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string result = Result(other_);
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
  }
  static bool Ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
  }
  static std::string Result(const std::string& folder) {
    std::ifstream in(folder + "/result");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string other_;
};

TEST_F(GuestCardStationTest, AStationWritingItsCardHoldsUpNoOtherCard) {
  // The first station's reader is slow: its write goes on until the test lets it.
  WriteIni("write_delay_ms=120000\n");
  const pid_t slow = Station(dir_, "C0001", "20.05");
  ASSERT_TRUE(testing_support::WaitFor([&] {
    const std::string log = ReadFile("calls.log");
    return log.find("icc_write") != std::string::npos;
  }));
  // Meanwhile the second station debits its own card from start to end.
  const pid_t quick = Station(other_, "C0002", "3.40");
  const bool quickEnded =
      testing_support::WaitFor([&] { return Ended(quick); }, std::chrono::seconds(30));
  EXPECT_TRUE(quickEnded) << "the second station waited for the first one's card";
  EXPECT_FALSE(Ended(slow));
  WriteFile("write.release", "");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Ended(slow); }));
  if (!quickEnded) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return Ended(quick); }));
  }

  EXPECT_EQ(Result(dir_), "0\n");
  EXPECT_EQ(Result(other_), "0\n");
  // The postings are exact, each with an id of its own in the order they committed.
  EXPECT_EQ(Rows("SELECT CardID, Amount, XFamount FROM Card ORDER BY CardID"),
            "C0001|103.4000|20.0500\nC0002|120.0500|3.4000\n");
  EXPECT_EQ(Rows("SELECT id, cardid, opamount FROM cardlog ORDER BY id"),
            "0|C0002|3.4000\n1|C0001|20.0500\n");
  EXPECT_EQ(CardMoney(), "10340|77");
}

// A station that reads a card while another one writes it leaves that write's record alone:
// the card still shows the old state then, but the write is not over.
TEST_F(GuestCardStationTest, AReadDuringAnotherStationsWriteSettlesNothing) {
  Start();
  WriteIni("write_delay_ms=120000\n");
  const pid_t writing = Station(dir_, "C0001", "20.05");
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return ReadFile("calls.log").find("icc_write") != std::string::npos; }));
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "1\n");
  WriteFile("write.release", "");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Ended(writing); }));
  EXPECT_EQ(Result(dir_), "0\n");
  EXPECT_EQ(Account(), "103.4000|77\n");
  EXPECT_EQ(LogRows(), "0|514|20.0500|0|\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM CardPending"), "0\n");
}

// A debit torn at each point of its write, whose old card could not be written back either,
// then the card read at another station, first one without the card database, then one with
// it: the card and its account agree, or the card is refused with the account untouched. The
// write covers card bytes 32-255; block A, which holds the money, is bytes 34-49 of it,
// enciphered as two halves of 8.
TEST_F(GuestCardStationTest, ATornDebitIsSettledByTheCardsNextRead) {
  struct Tear {
    int bytes;
    int debit;
    int offlineRead;      // the other station without the card database: no record to go by
    int read;             // with it
    const char* account;  // fen and points afterwards
    const char* logRows;
  };
  const char* posted = "0|514|12.3400|10|\n";
  const Tear tears[] = {
      // What landed was the same as before: the card never changed.
      {20, GC_WRITE_FAILED, GC_NO_DATABASE, GC_IN_AGREEMENT, "12345|77", ""},
      {36, GC_CARD_STATE_UNKNOWN, GC_UNREADABLE, GC_CARD_UNSETTLED, "12345|77", ""},
      {40, GC_CARD_STATE_UNKNOWN, GC_UNREADABLE, GC_CARD_UNSETTLED, "12345|77", ""},
      {42, GC_CARD_STATE_UNKNOWN, GC_UNREADABLE, GC_CARD_UNSETTLED, "12345|77", ""},  // halves
      {45, GC_CARD_STATE_UNKNOWN, GC_UNREADABLE, GC_CARD_UNSETTLED, "12345|77", ""},
      // Block A landed whole: the card holds the debit, so the account gets it.
      {50, GC_CARD_STATE_UNKNOWN, GC_NO_DATABASE, GC_IN_AGREEMENT, "11111|87", posted},
      {60, GC_CARD_STATE_UNKNOWN, GC_NO_DATABASE, GC_IN_AGREEMENT, "11111|87", posted},
  };
  const struct {
    const char* name;
    const char* ini;
  } repairs[] = {
      {"writing the old card back is lost", "lost_write=2\n"},
      {"writing the old card back fails", "fail_name=icc_write\nfail_call=2\n"},
  };
  const auto readCode = [](const std::string& read) { return read.substr(0, read.find(' ')); };
  for (const Tear& t : tears) {
    for (const auto& repair : repairs) {
      SCOPED_TRACE(std::to_string(t.bytes) + " bytes, " + repair.name);
      Restart();
      WriteIni("torn_write=1\ntorn_bytes=" + std::to_string(t.bytes) + "\n" + repair.ini);
      EXPECT_EQ(SGuestCost(Request(12.34, 10)), t.debit);
      WriteIni("");
      setenv("GUESTCARD_UDL", Path("none.udl").c_str(), 1);
      setenv("GUESTCARD_TEST_GROUP", (std::to_string(kGroup) + " " + kPassword).c_str(), 1);
      const std::string offline = ReadAtTheOtherStation();
      setenv("GUESTCARD_UDL", Path("card.udl").c_str(), 1);
      EXPECT_EQ(readCode(offline), std::to_string(t.offlineRead)) << offline;
      const std::string read = ReadAtTheOtherStation();
      EXPECT_EQ(readCode(read), std::to_string(t.read)) << read;
      const std::string account =
          Rows("SELECT round(Amount * 100) || '|' || Integral FROM Card WHERE CardID = 'C0001'");
      EXPECT_EQ(account, std::string(t.account) + "\n");
      if (t.read == GC_IN_AGREEMENT) {
        EXPECT_EQ(CardMoney() + "\n", account);
      }
      EXPECT_EQ(LogRows(), t.logRows);
      // A refused card's record names both states; a settled one is gone.
      EXPECT_EQ(Rows("SELECT OldAmount, NewAmount, OldIntegral, NewIntegral, Unsettled IS NOT NULL "
                     "FROM CardPending"),
                t.read == GC_CARD_UNSETTLED ? "123.4500|111.1100|77|87|t\n" : "");
    }
  }
}

}  // namespace
}  // namespace guestcard_lib_test
