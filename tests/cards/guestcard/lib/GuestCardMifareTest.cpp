#include <cstdlib>

#include "FromProgramFolder.h"
#include "GuestCardFixture.h"
#include "MifareLayout.h"

namespace guestcard_lib_test {
namespace {

// A Mifare card issued by the card tool, driven through the Mifare reader.
class GuestCardMifareTest : public GuestCardTest {
 protected:
  void SetUp() override {
    GuestCardTest::SetUp();
    Issue("");
    ASSERT_EQ(SConnectDB(), 1);
    ASSERT_EQ(OPenSCard(GC_READER_ICCRF, 1, GC_CARD_MIFARE), 0);
  }

  void Issue(const std::string& more) {
    const std::string command = std::string(GUESTCARD_ISSUE) + " --out " + Path("card.bin") +
                                " --type 8 --card-id C0001 --group 7 --password pw123 "
                                "--balance 123.45 --points 77 --user-key 1a2b3c" +
                                more;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string Memory() const { return ReadFile("card.bin"); }
  // The card image over the data blocks of the card's memory.
  CardBytes Image() const {
    const std::string memory = Memory();
    CardBytes image{};
    for (int offset = 0; offset < 256; offset += kMifareBlockSize)
      std::memcpy(image.data() + offset, memory.data() + MifareBlockOf(offset) * kMifareBlockSize,
                  kMifareBlockSize);
    return image;
  }
  GuestRecord Record() const { return RecordFromImage(Image(), Key(), kMifare); }
};

TEST_F(GuestCardMifareTest, ReadDebitAndKeyChange) {
  ASSERT_EQ(Memory().size(), 1024u);
  std::uint8_t buffer[256];
  EXPECT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);
  EXPECT_EQ(GetU16(buffer, field::kGroupId), kGroup);

  ASSERT_EQ(SGuestCost(Request(23.45, 10)), GC_DONE);
  EXPECT_EQ(Record().Balance(), 100.0);
  EXPECT_EQ(Record().Points(), 87u);
  EXPECT_EQ(Account(), "100.0000|87\n");

  ASSERT_EQ(SChangeUserKey("1A2B3C", "abcdef"), GC_DONE);
  EXPECT_EQ(Record().UserKey(), "ABCDEF");
  EXPECT_EQ(Rows("SELECT Password FROM Card"), "ABCDEF\n");
}

TEST_F(GuestCardMifareTest, TornKeyChangeWritesTheOldCardBackEnciphered) {
  std::uint8_t buffer[256];
  ASSERT_EQ(SReadGuestInfo(buffer), GC_IN_AGREEMENT);  // the sectors open with the card's key
  const std::string before = Memory();
  // The write goes block by block from image offset 32; the fourth block (image 80-95, which
  // holds the key) lands in part.
  WriteIni("torn_write=4\ntorn_bytes=5\n");
  EXPECT_EQ(SChangeUserKey("1A2B3C", "ABCDEF"), GC_KEY_NOT_VERIFIED);
  EXPECT_EQ(Memory(), before);
  EXPECT_EQ(Record().UserKey(), "1A2B3C");
  EXPECT_EQ(Rows("SELECT Password FROM Card"), "\n");
}

// Before its first operation the library opens Mifare sectors with the factory key; a key
// change keeps that state for its read-back.
TEST_F(GuestCardMifareTest, KeyChangeRightAfterLoadingUsesTheFactoryKeyThroughout) {
  // The test command runs every test in a process of its own, so the library is fresh there.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
    GTEST_SKIP() << "needs a library no operation has run in";
  Issue(" --mifare-key FFFFFFFFFFFF");
  EXPECT_EQ(SChangeUserKey("1A2B3C", "ABCDEF"), GC_DONE);
  EXPECT_EQ(Record().UserKey(), "ABCDEF");
}

}  // namespace
}  // namespace guestcard_lib_test
