/*
 * Runs the issuing program named by GUESTCARD_ISSUE as a child process, writing into a temporary
 * file, then checks what it wrote. Issue builds the command line and returns the exit code, or -1
 * if the child did not exit normally. Card reads the file back. The first test feeds the 256 bytes
 * to RecordFromImage and CheckCard, so the program and the library must agree on layout and key.
 * The second test expects exit code 2 for every argument set a card cannot hold.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "FromProgramFolder.h"
#include "TempFolder.h"
#include "image/CardChecks.h"
#include "image/CardImage.h"

namespace {

using namespace guestcard;

class CardIssue : public ::testing::Test {
 protected:
  int Issue(const std::string& args) {
    std::string command = std::string(GUESTCARD_ISSUE) + " --out " + file_ + " " + args;
    // std::system returns a wait status, decoded with WIFEXITED and WEXITSTATUS. Stderr is
    // discarded so refused runs print nothing.
    int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Card() {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  guestcard_test::TempFolder folder_;
  // Members are initialised in declaration order, so folder_ exists before File is called on it.
  // Swapping the two would use an unconstructed folder.
  std::string file_ = folder_.File("card.bin");
};

TEST_F(CardIssue, WritesACardTheLibraryReads) {
  ASSERT_EQ(Issue("--card-id 88001 --type 3 --group 12 --password Pw12 --balance 250.5 "
                  "--points 40 --user-key a1b2c3 --valid-until 20301231 --station 9"),
            0);
  std::string bytes = Card();
  ASSERT_EQ(bytes.size(), 256u);
  CardBytes image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  CardGroup group;
  group.Set(12, "Pw12");
  GuestRecord r = RecordFromImage(image, group.Key(), kSle4428);
  EXPECT_EQ(CheckCard(r, kSle4428, group), 0);
  EXPECT_EQ(HexText(image.data(), 4), "92231091");
  EXPECT_EQ(r.CardId(), "88001");
  EXPECT_EQ(r.Balance(), 250.5);
  EXPECT_EQ(r.Points(), 40u);
  // The key was given in lower case and comes back in upper case.
  EXPECT_EQ(r.UserKey(), "A1B2C3");
  EXPECT_EQ(r.ValidUntil(), "20301231");
  EXPECT_EQ(r.Station(), 9);
  EXPECT_EQ(r.Level(), 'G');

  // Another group's station reads it as a card of another group.
  CardGroup other;
  // Same password, other group number: the result is the group code 160, not the key code 6.
  other.Set(13, "Pw12");
  EXPECT_EQ(CheckCard(RecordFromImage(image, other.Key(), kSle4428), kSle4428, other), 160);
}

TEST_F(CardIssue, RefusesWhatACardCannotHold) {
  const char* refused[] = {
      "",                                  // no card id
      "--card-id 1234567890123456789012",  // 22 bytes
      "--card-id 1 --type 9",
      "--card-id 1 --type 8 --serial C0FFEE",
      "--card-id 1 --type 8 --mifare-key FFFFFFFFFFFG",
      "--card-id 1 --balance 1.234",
      "--card-id 1 --balance -1",
      "--card-id 1 --balance 42949672.96",
      "--card-id 1 --group 65536",
      "--card-id 1 --user-key 12345G",
      "--card-id 1 --password 123456789",
      "--card-id 1 --valid-until 2030-1-1",
      "--card-id 1 --colour red",
  };
  for (const char* args : refused) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Issue(args), 2);
  }
  // 42949672.95 is 4294967295 fen, the largest 32-bit count, so it is accepted while one fen more
  // is refused.
  EXPECT_EQ(Issue("--card-id 1 --balance 42949672.95"), 0);
}

}  // namespace
