#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
    setenv("GUESTCARD_SIM_DIR", folder.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = folder + "/result";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(GUESTCARD_STATION), const_cast<char*>(cardId),
                    const_cast<char*>(amount), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, GUESTCARD_STATION, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    setenv("GUESTCARD_SIM_DIR", dir_.c_str(), 1);
    return pid;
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

}  // namespace
}  // namespace guestcard_lib_test
