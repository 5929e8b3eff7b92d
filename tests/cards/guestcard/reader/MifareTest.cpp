#include "SimReaderFixture.h"

namespace {

using guestcard::MifareKey;
using guestcard::TCard;
using testing_support::Bytes;
using testing_support::HexOf;
using testing_support::Lines;
using testing_support::Pattern;

constexpr MifareKey kOtherKey{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

class MifareTest : public testing_support::SimReaderTest {
 protected:
  // Card memory: every block filled from a pattern, key A of each sector set to `key`.
  void WriteMifare(const MifareKey& key) {
    memory_ = Pattern(1024, 11);
    for (int trailer = 3; trailer < 64; trailer += 4)
      std::copy(key.begin(), key.end(), memory_.begin() + trailer * 16);
    WriteCard(memory_);
  }
  void OpenReader(std::uint8_t state) {
    ASSERT_EQ(card_.Open(4, 1, 8), 0);
    card_.SetOperationState(state);
    TakeLog();
  }
  // The image bytes as they lie on the card: the 16 bytes of a block, by block number.
  Bytes Block(const Bytes& memory, int block) const {
    return {memory.begin() + block * 16, memory.begin() + block * 16 + 16};
  }
  static Lines OpenSector(int sector, const char* key) {
    return {"rf_card 7 0 *", "rf_load_key 7 0 " + std::to_string(sector) + " " + key,
            "rf_authentication 7 0 " + std::to_string(sector)};
  }

  Bytes memory_;
  TCard card_;
};

// The 256-byte image lies in blocks 0, 1, 2, 4, 5, 6, ... 20 of sectors 0 to 5, never in a
// trailer; each sector is opened once, before its first block.
TEST_F(MifareTest, WholeImageReadsTheDataBlocksOfSectorsZeroToFive) {
  WriteMifare(guestcard::kDefaultMifareKeyA);
  OpenReader(guestcard::kStateReading);
  Bytes image(256);
  ASSERT_TRUE(card_.ReadRaw(image.data(), 0, 256));

  const std::vector<std::vector<int>> sectors = {{0, 1, 2},    {4, 5, 6},    {8, 9, 10},
                                                 {12, 13, 14}, {16, 17, 18}, {20}};
  Lines expected;
  Bytes expectedImage;
  for (std::size_t sector = 0; sector < sectors.size(); ++sector) {
    for (const auto& line : OpenSector(static_cast<int>(sector), "3C915E08B7A4"))
      expected.push_back(line);
    for (int block : sectors[sector]) {
      expected.push_back("rf_read 7 " + std::to_string(block) + " *");
      const Bytes bytes = Block(memory_, block);
      expectedImage.insert(expectedImage.end(), bytes.begin(), bytes.end());
    }
  }
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(image, expectedImage);
}

// Image bytes 32-255 start at block 2 and end at block 20; block 0 and the trailers keep their
// bytes. A write from offset 0 passes over block 0 and keeps the other bytes in place.
TEST_F(MifareTest, WritesSkipTheManufacturerBlockAndTheTrailers) {
  WriteMifare(guestcard::kDefaultMifareKeyA);
  OpenReader(guestcard::kStateConsuming);
  const Bytes bytes = Pattern(224, 150);
  ASSERT_TRUE(card_.WriteRaw(bytes.data(), 32, 224));
  const Lines log = TakeLog();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(Lines(log.begin(), log.begin() + 3), OpenSector(0, "3C915E08B7A4"));
  EXPECT_EQ(log[3], "rf_write 7 2 " + HexOf(bytes.data(), 16));
  EXPECT_EQ(log.back(), "rf_write 7 20 " + HexOf(bytes.data() + 208, 16));
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.starts_with("rf_write"); }),
            14);

  const std::vector<int> blocks = {2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20};
  Bytes expected = memory_;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    std::copy(bytes.begin() + i * 16, bytes.begin() + i * 16 + 16,
              expected.begin() + blocks[i] * 16);
  EXPECT_EQ(ReadCard(), expected);

  const Bytes head = Pattern(48, 3);
  ASSERT_TRUE(card_.WriteRaw(head.data(), 0, 48));
  std::copy(head.begin() + 16, head.end(), expected.begin() + 16);
  EXPECT_EQ(ReadCard(), expected);
}

// Sectors open with six FF bytes before any operation since loading (state 0), with the
// library's key A afterwards.
TEST_F(MifareTest, SectorKeyFollowsTheOperationState) {
  struct Case {
    std::uint8_t state;
    MifareKey cardKey;
    std::optional<MifareKey> libraryKey;
    bool reads;
    const char* keyText;
  };
  const std::vector<Case> cases = {
      {0, guestcard::kMifareFactoryKey, std::nullopt, true, "FFFFFFFFFFFF"},
      {0, guestcard::kDefaultMifareKeyA, std::nullopt, false, "FFFFFFFFFFFF"},
      {2, guestcard::kDefaultMifareKeyA, std::nullopt, true, "3C915E08B7A4"},
      {3, guestcard::kMifareFactoryKey, std::nullopt, false, "3C915E08B7A4"},
      {4, kOtherKey, kOtherKey, true, "010203040506"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyText + std::to_string(c.state));
    WriteMifare(c.cardKey);
    TCard card;
    if (c.libraryKey) card.SetMifareKeyA(*c.libraryKey);
    ASSERT_EQ(card.Open(4, 1, 8), 0);
    card.SetOperationState(c.state);
    TakeLog();
    Bytes block(16);
    EXPECT_EQ(card.ReadRaw(block.data(), 16, 16), c.reads);
    Lines expected = OpenSector(0, c.keyText);
    if (c.reads) expected.push_back("rf_read 7 1 *");
    EXPECT_EQ(TakeLog(), expected);
  }
}

TEST_F(MifareTest, AuthenticationFailureStopsTheTransfer) {
  WriteMifare(guestcard::kDefaultMifareKeyA);
  WriteIni("mifare_auth=0");
  OpenReader(guestcard::kStateReading);
  Bytes image(256);
  EXPECT_FALSE(card_.ReadRaw(image.data(), 0, 256));
  EXPECT_EQ(TakeLog(), OpenSector(0, "3C915E08B7A4"));

  // A later sector with another key: the blocks before it are read, then the transfer stops.
  WriteIni("");
  std::copy(kOtherKey.begin(), kOtherKey.end(), memory_.begin() + 7 * 16);
  WriteCard(memory_);
  EXPECT_FALSE(card_.ReadRaw(image.data(), 0, 256));
  const Lines log = TakeLog();
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log.back(), "rf_authentication 7 0 1");
  EXPECT_EQ(log[5], "rf_read 7 2 *");
}

// Image bytes 80-111 (the user key block) lie in block 6 of sector 1 and block 8 of sector 2;
// ranges that are not whole blocks never reach the driver.
TEST_F(MifareTest, BlockMappingOfAPartOfTheImage) {
  WriteMifare(guestcard::kDefaultMifareKeyA);
  OpenReader(guestcard::kStateReading);
  Bytes part(32);
  ASSERT_TRUE(card_.ReadRaw(part.data(), 80, 32));
  Lines expected = OpenSector(1, "3C915E08B7A4");
  expected.push_back("rf_read 7 6 *");
  for (const auto& line : OpenSector(2, "3C915E08B7A4")) expected.push_back(line);
  expected.push_back("rf_read 7 8 *");
  EXPECT_EQ(TakeLog(), expected);
  Bytes expectedPart = Block(memory_, 6);
  const Bytes block8 = Block(memory_, 8);
  expectedPart.insert(expectedPart.end(), block8.begin(), block8.end());
  EXPECT_EQ(part, expectedPart);

  EXPECT_FALSE(card_.ReadRaw(part.data(), 8, 16));
  EXPECT_FALSE(card_.ReadRaw(part.data(), 80, 20));
  EXPECT_FALSE(card_.ReadRaw(part.data(), 0, 0));
  EXPECT_EQ(TakeLog(), Lines{});
}

// Torn and lost writes on a Mifare card count its block writes: the third block write (block 5)
// keeps 4 bytes and fails; from the second block write on nothing reaches the card.
TEST_F(MifareTest, TornAndLostBlockWrites) {
  const Bytes bytes = Pattern(224, 150);
  WriteMifare(guestcard::kDefaultMifareKeyA);
  const Bytes before = memory_;
  WriteIni("torn_write=3\ntorn_bytes=4");
  OpenReader(guestcard::kStateConsuming);
  EXPECT_FALSE(card_.WriteRaw(bytes.data(), 32, 224));
  Bytes expected = before;
  std::copy(bytes.begin(), bytes.begin() + 16, expected.begin() + 2 * 16);
  std::copy(bytes.begin() + 16, bytes.begin() + 32, expected.begin() + 4 * 16);
  std::copy(bytes.begin() + 32, bytes.begin() + 36, expected.begin() + 5 * 16);
  EXPECT_EQ(ReadCard(), expected);

  WriteCard(before);
  WriteIni("lost_write=2");
  TakeLog();
  EXPECT_TRUE(card_.WriteRaw(bytes.data(), 32, 224));
  expected = before;
  std::copy(bytes.begin(), bytes.begin() + 16, expected.begin() + 2 * 16);
  EXPECT_EQ(ReadCard(), expected);
}

}  // namespace
