#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "CardTestCards.h"

namespace {

using namespace guestcard_test;

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  return HexText(bytes, count);
}

// Worked out beside the library with openssl (des-ecb, no padding) and the key derivation done
// by hand: key = key table XOR "HOTEL8" zero-padded.
TEST(CardDes, KnownAnswerOfTheCardKeyAndBothBlocks) {
  CardGroup group = Group(7, "HOTEL8");
  EXPECT_EQ(Hex(group.Key().data(), 8), "1273C2A44340A52D");

  std::uint8_t plain[16];
  HexBytes("6B787100323033363132313200000000", plain, 16);
  std::uint8_t cipher[16];
  EncipherBlock(group.Key(), plain, cipher);
  EXPECT_EQ(Hex(cipher, 16), "53B4DA42E76C39AC59CB4412A027E51C");
  std::uint8_t back[16];
  DecipherBlock(group.Key(), cipher, back);
  EXPECT_EQ(Hex(back, 16), Hex(plain, 16));

  // No group set yet: the key of an empty password.
  EncipherBlock(CardGroup().Key(), plain, cipher);
  EXPECT_EQ(Hex(cipher, 16), "6C0F421327C2845958A3D39CB0D269B9");
}

TEST(CardDes, BlocksAreEncipheredEachOnItsOwn) {
  // The classic DES vector, twice: the two halves do not chain into each other.
  CardKey key;
  HexBytes("133457799BBCDFF1", key.data(), 8);
  std::uint8_t plain[16];
  HexBytes("0123456789ABCDEF0123456789ABCDEF", plain, 16);
  std::uint8_t cipher[16];
  EncipherBlock(key, plain, cipher);
  EXPECT_EQ(Hex(cipher, 16), "85E813540F0AB40585E813540F0AB405");
}

TEST(CardDes, GroupPasswordCountsUpToEightBytesAndItsZero) {
  CardKey full = Group(1, "ABCDEFGH").Key();
  EXPECT_EQ(Group(1, "ABCDEFGHIJK").Key(), full);
  EXPECT_EQ(Group(1, std::string("ABC\0XYZ", 7)).Key(), Group(1, "ABC").Key());
  EXPECT_NE(Group(1, "ABC").Key(), CardGroup().Key());
  EXPECT_EQ(Group(1, "").Key(), CardGroup().Key());
  EXPECT_EQ(CardGroup().Id(), 0);
}

TEST(CardBytesAccess, LittleEndianAtAnyOffset) {
  std::uint8_t b[16] = {};
  PutU32(b, 3, 0x11223344);
  EXPECT_EQ(Hex(b + 3, 4), "44332211");
  EXPECT_EQ(GetU32(b, 3), 0x11223344u);
  PutU16(b, 9, 0xBEEF);
  EXPECT_EQ(Hex(b + 9, 2), "EFBE");
  PutI16(b, 1, -2);
  EXPECT_EQ(GetI16(b, 1), -2);
  PutF64(b, 5, -1234.5625);
  EXPECT_EQ(GetF64(b, 5), -1234.5625);
  PutF32(b, 7, 0.15625f);
  EXPECT_EQ(Hex(b + 7, 4), "0000203E");
  EXPECT_EQ(GetF32(b, 7), 0.15625f);
}

TEST(CardBytesAccess, FixedWidthTextsStayWithinTheirWidth) {
  std::uint8_t b[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  EXPECT_EQ(FieldText(b, 2, 3), "CDE");  // no zero byte within the width
  b[3] = 0;
  EXPECT_EQ(FieldText(b, 2, 3), "C");
  PutFieldText(b, 1, 4, "xyzvw");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8),
            "Axyzv"
            "FGH");
  PutFieldText(b, 1, 4, "q");
  EXPECT_EQ(Hex(b, 8), "4171000000464748");
}

TEST(CardBytesAccess, HexTextBothWays) {
  std::uint8_t b[3] = {0x0A, 0xBC, 0xFF};
  EXPECT_EQ(HexText(b, 3), "0ABCFF");
  HexBytes("1aB2zz", b, 3);  // lower case counts; other characters count as 0
  EXPECT_EQ(HexText(b, 3), "1AB200");
  HexBytes("7", b, 3);
  EXPECT_EQ(HexText(b, 3), "700000");
}

TEST(CardImage, DefaultRecord) {
  GuestRecord r = DefaultGuestRecord(std::chrono::year_month_day{
      std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{14}});
  EXPECT_EQ(r.UserKey(), "6B7871");  // "kxq"
  EXPECT_EQ(r.ValidUntil(), "20361211");
  EXPECT_EQ(r.bytes[66], 100);
  EXPECT_EQ(r.Balance(), 0.0);
  EXPECT_EQ(r.Points(), 0u);
  EXPECT_EQ(r.Level(), 'G');
  EXPECT_EQ(r.bytes[80], 'Z');
  EXPECT_EQ(Hex(r.bytes.data() + 100, 9), "B9F3B1F60000000000");
  EXPECT_EQ(FieldText(r.bytes.data(), 171, 8), "19801028");
  EXPECT_EQ(r.PreviousBalance(), 0.0f);
  EXPECT_EQ(r.PreviousPoints(), 0);
  EXPECT_EQ(r.GroupId(), 0);
}

TEST(CardImage, RoundTripThroughTheCardBytes) {
  CardGroup group = Group(7, "HOTEL8");
  GuestRecord plain = PlainCard();
  std::optional<CardBytes> image = ImageFromRecord(plain, group.Key());
  ASSERT_TRUE(image);
  const std::uint8_t* i = image->data();

  // Plain fields where the card keeps them; money as fen; the blocks unreadable.
  EXPECT_EQ(Hex(i, 4), "A2131091");
  EXPECT_EQ(GetU16(i, 8), 7);
  EXPECT_EQ(GetU16(i, 32), 12);
  EXPECT_EQ(FieldText(i, 34, 21), "C0001");
  EXPECT_EQ(GetF32(i, 249), 15050.0f);
  EXPECT_EQ(GetI16(i, 253), -3);
  std::uint8_t blockA[16];
  DecipherBlock(group.Key(), i + 66, blockA);
  EXPECT_EQ(blockA[0], 100);
  // The block's check of its other bytes: cards carry it, so it must never change.
  EXPECT_EQ(Hex(blockA + 1, 4), "2A985A41");
  EXPECT_EQ(GetU32(blockA, 5), 12345u);
  EXPECT_EQ(GetU32(blockA, 9), 77u);
  EXPECT_EQ(Hex(blockA + 13, 2), "475A");  // "G", "Z"
  std::uint8_t blockB[16];
  DecipherBlock(group.Key(), i + 83, blockB);
  EXPECT_EQ(Hex(blockB, 3), "1A2B3C");
  EXPECT_EQ(FieldText(blockB, 4, 8), "20361211");
  EXPECT_NE(Hex(i + 66, 16), Hex(blockA, 16));

  GuestRecord back = RecordFromImage(*image, group.Key(), kSle4442);
  EXPECT_TRUE(KeyFits(back));
  EXPECT_EQ(back.Balance(), 123.45);
  EXPECT_EQ(back.Points(), 77u);
  EXPECT_EQ(back.UserKey(), "1A2B3C");
  EXPECT_EQ(back.PreviousBalance(), 150.5f);
  EXPECT_EQ(back.bytes, plain.bytes);  // every other byte carried unchanged

  // The same image again: writing what was read changes nothing on the card.
  EXPECT_EQ(ImageFromRecord(back, group.Key()), image);
}

TEST(CardImage, MifareGroupComesFromItsOwnOffset) {
  CardGroup group = Group(300, "M1");
  GuestRecord plain = PlainCard();
  PutU16(plain.bytes.data(), field::kMifareGroupId, 300);
  CardBytes image = *ImageFromRecord(plain, group.Key());
  EXPECT_EQ(RecordFromImage(image, group.Key(), kMifare).GroupId(), 300);
  EXPECT_EQ(RecordFromImage(image, group.Key(), kSle4442).GroupId(), 7);
}

TEST(CardImage, WrongPasswordIsSeenInTheValidUntil) {
  CardBytes image = *ImageFromRecord(PlainCard(), Group(7, "HOTEL8").Key());
  EXPECT_FALSE(KeyFits(RecordFromImage(image, Group(7, "HOTELX").Key(), kSle4442)));
  EXPECT_FALSE(KeyFits(RecordFromImage(image, CardGroup().Key(), kSle4442)));
}

// Block A carries two letters (the level code and the one after it): a half of the block that
// deciphers to garbage, as a torn write leaves it, shows there; any letter passes.
TEST(CardImage, BlockAWithoutItsLettersDoesNotFit) {
  const struct {
    std::size_t offset;
    std::uint8_t value;
    bool fits;
  } cases[] = {
      {field::kLevel, 'A', true},      {field::kLevel, 'z', true}, {field::kBlockA80, 'b', true},
      {field::kLevel, '@', false},     {field::kLevel, 0, false},  {field::kBlockA80, '[', false},
      {field::kBlockA80, 0xC7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + ": " + std::to_string(c.value));
    GuestRecord r = PlainCard();
    r.bytes[c.offset] = c.value;
    EXPECT_EQ(KeyFits(r), c.fits);
  }
}

// A write torn anywhere inside block A leaves a block that fails its check, whether the card
// carried the check before or was written before it existed (zero in bytes 67-70). Whole
// blocks pass, also those of programs that leave the lower half of the balance's double there.
TEST(CardImage, ATornBlockAFailsItsCheck) {
  const CardKey key = Group(7, "HOTEL8").Key();
  const CardBytes checked = *ImageFromRecord(PlainCard(), key);
  const auto with67 = [&](std::uint32_t value) {  // the same card, other bytes at 67-70
    std::uint8_t block[16];
    DecipherBlock(key, checked.data() + 66, block);
    PutU32(block, 1, value);
    CardBytes image = checked;
    EncipherBlock(key, block, image.data() + 66);
    return image;
  };
  const CardBytes legacy = with67(0);
  GuestRecord next = PlainCard();
  next.SetBalance(111.11);
  next.SetPoints(87);
  const CardBytes debited = *ImageFromRecord(next, key);
  const double balance = 123.45;
  std::uint64_t bits;
  std::memcpy(&bits, &balance, sizeof bits);

  const struct {
    const char* name;
    CardBytes image;
    bool whole;
  } cards[] = {
      {"checked", checked, true},
      {"debited", debited, true},
      {"written before the check", legacy, true},
      {"the balance's double", with67(static_cast<std::uint32_t>(bits)), true},
      {"the balance's double, off in its last place", with67(static_cast<std::uint32_t>(bits - 2)),
       true},
      {"other bytes", with67(0xDEADBEEF), false},
  };
  for (const auto& c : cards) {
    EXPECT_EQ(BlockAWhole(c.image, key), c.whole) << c.name;
    // In the form with the check: the same record, every byte outside block A as it was, and
    // an image already of that form unchanged.
    const CardBytes checkedForm = WithBlockACheck(c.image, key);
    EXPECT_TRUE(BlockAWhole(checkedForm, key)) << c.name;
    EXPECT_EQ(RecordFromImage(checkedForm, key, kSle4442).bytes,
              RecordFromImage(c.image, key, kSle4442).bytes)
        << c.name;
    for (std::size_t i = 0; i < kCardSize; ++i) {
      if (i < field::kBlockA || i >= field::kBlockA + field::kBlockWidth) {
        EXPECT_EQ(checkedForm[i], c.image[i]) << c.name << " byte " << i;
      }
    }
  }
  EXPECT_EQ(WithBlockACheck(checked, key), checked);
  EXPECT_EQ(WithBlockACheck(debited, key), debited);
  EXPECT_FALSE(BlockAWhole(checked, Group(7, "HOTELX").Key()));

  for (const CardBytes* before : {&checked, &legacy}) {
    for (int landed = 1; landed < 16; ++landed) {
      CardBytes torn = *before;
      std::copy_n(debited.begin() + 66, landed, torn.begin() + 66);
      EXPECT_FALSE(BlockAWhole(torn, key)) << landed << " bytes landed";
    }
  }
}

TEST(CardImage, MoneyGoesToTheCardAsWholeFen) {
  struct Case {
    double yuan;
    std::optional<std::uint32_t> fen;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.1 + 0.2, 30},
      {19.999, 2000},
      {0.004, 0},
      {0.005, 1},
      {42949672.95, 4294967295u},
      {42949672.96, std::nullopt},  // beyond 32 bits of fen
      {-0.01, std::nullopt},
      {inf, std::nullopt},
      {std::nan(""), std::nullopt},
  };
  CardGroup group = Group(7, "HOTEL8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yuan);
    EXPECT_EQ(YuanToFen(c.yuan), c.fen);
    GuestRecord r = PlainCard();
    r.SetBalance(c.yuan);
    std::optional<CardBytes> image = ImageFromRecord(r, group.Key());
    ASSERT_EQ(image.has_value(), c.fen.has_value());
    if (image) {
      EXPECT_EQ(RecordFromImage(*image, group.Key(), kSle4442).Balance(), *c.fen / 100.0);
    }
  }
  GuestRecord r = PlainCard();
  r.SetPreviousBalance(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(ImageFromRecord(r, group.Key()));
  r.SetPreviousBalance(0.125f);  // 12.5 fen rounds to 13
  EXPECT_EQ(GetF32(ImageFromRecord(r, group.Key())->data(), 249), 13.0f);
}

}  // namespace
