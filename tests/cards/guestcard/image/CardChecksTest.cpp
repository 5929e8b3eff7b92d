/*
 * Checks CheckCard's result codes and the request checks on a plain test card. In the case table
 * each card starts as PlainCard, takes its changes, is enciphered with a key made from the case's
 * password and read back with the key of a station whose password is always "HOTEL8". CheckCard
 * then gives one code. The table shows which check wins when several fail: header (7), then marker
 * (8), then group (160), then key (6). The second test covers CheckCardId over the whole 21-byte
 * id, VerifyUserKey against the card's three user-key bytes, and LevelFor.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CardTestCards.h"
#include "image/CardChecks.h"

namespace {

using namespace guestcard_test;

// The card as the library reads it: enciphered with the key of the card's group, read with
// the station's key.
GuestRecord ReadAs(const GuestRecord& plain, const std::string& cardPassword,
                   const CardGroup& station, std::int32_t cardType) {
  // Only this group's key is used here; the group number the card carries is the one in the record
  // bytes. The dereference relies on PlainCard's money fitting the card.
  CardBytes image = *ImageFromRecord(plain, Group(0, cardPassword).Key());
  return RecordFromImage(image, station.Key(), cardType);
}

TEST(CardChecks, InTheirOrderEachWithItsCode) {
  using Change = std::function<void(GuestRecord&)>;
  // Builds a Change that copies the given bytes over the record from offset at. Bytes and offset
  // are captured by value, so each Change keeps its own copy after header returns.
  auto header = [](std::vector<std::uint8_t> bytes, std::size_t at) {
    return [bytes, at](GuestRecord& r) {
      std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + at);
    };
  };
  Change none = [](GuestRecord&) {};
  // Flipping the lowest bit of one marker byte is enough to make the marker differ.
  Change noMarker = [](GuestRecord& r) { r.bytes[field::kMarker + 4] ^= 1; };
  Change group8 = [](GuestRecord& r) { PutU16(r.bytes.data(), field::kGroupId, 8); };
  Change sle4428 = header({0x92, 0x23, 0x10, 0x91}, 0);
  Change mifare = header({0x88, 0x04, 0x00, 0x37}, 5);  // byte 8 is not part of the header
  struct Case {
    const char* name;
    std::int32_t cardType;
    std::vector<Change> changes;
    std::string cardPassword;
    std::int32_t stationGroup;
    int code;
  };
  // A station group of 65536 + 7 would be 7 if cut to 16 bits, yet that case expects 160, so the
  // group comparison is not made on the cut value.
  const Case cases[] = {
      {"good SLE4442", kSle4442, {}, "HOTEL8", 7, 0},
      {"good SLE4442 on Lkic32", kSle4442Lkic, {}, "HOTEL8", 7, 0},
      {"unknown type checks the SLE4442 header", 99, {}, "HOTEL8", 7, 0},
      {"good SLE4428", kSle4428, {sle4428}, "HOTEL8", 7, 0},
      {"good SLE4428 on Lkic32", kSle4428Lkic, {sle4428}, "HOTEL8", 7, 0},
      {"SLE4442 card as SLE4428", kSle4428, {}, "HOTEL8", 7, 7},
      {"one header byte off", kSle4442, {header({0xA2, 0x13, 0x10, 0x90}, 0)}, "HOTEL8", 7, 7},
      {"header wins over all", kSle4442, {sle4428, noMarker, group8}, "OTHER", 7, 7},
      {"marker missing", kSle4442, {noMarker}, "HOTEL8", 7, 8},
      {"marker wins over group and key", kSle4442, {noMarker, group8}, "OTHER", 7, 8},
      {"other group", kSle4442, {group8}, "HOTEL8", 7, 160},
      {"other group with its own password", kSle4442, {group8}, "OTHER", 7, 160},
      {"group above 65535", kSle4442, {}, "HOTEL8", 65536 + 7, 160},
      {"negative group", kSle4442, {}, "HOTEL8", -1, 160},
      {"wrong password of the own group", kSle4442, {}, "HOTELX", 7, 6},
      // DES leaves out the lowest bit of each key byte: '8' and '9' make the same key.
      {"password differing in a parity bit", kSle4442, {}, "HOTEL9", 7, 0},
      {"Mifare", kMifare, {mifare}, "HOTEL8", 7, 0},
      {"Mifare header on a contact type",
       kSle4442,
       {mifare, header({0, 0, 0, 0}, 0)},
       "HOTEL8",
       7,
       7},
      {"Mifare with byte 7 set", kMifare, {mifare, header({0x01}, 7)}, "HOTEL8", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestRecord plain = PlainCard();
    for (const Change& change : c.changes) change(plain);
    // These cards are read for their group at a separate offset, so the test writes group 7 there.
    // Without it every such case would end with code 160.
    if (c.cardType == kMifare) PutU16(plain.bytes.data(), field::kMifareGroupId, 7);
    // The station's password is fixed, so any case whose card password differs in more than a
    // parity bit ends with code 6 once the earlier checks pass.
    CardGroup station = Group(c.stationGroup, "HOTEL8");
    EXPECT_EQ(CheckCard(ReadAs(plain, c.cardPassword, station, c.cardType), c.cardType, station),
              c.code);
  }
}

TEST(CardChecks, RequestNamesTheCard) {
  GuestRecord card = PlainCard();
  // Every byte past "C0001" is zero, and the comparison reaches all 21 bytes.
  std::uint8_t id[21] = {'C', '0', '0', '0', '1'};
  EXPECT_TRUE(CheckCardId(card, id));
  id[20] = 'x';  // after the terminating zero: still part of the comparison
  EXPECT_FALSE(CheckCardId(card, id));
  std::uint8_t other[21] = {'C', '0', '0', '0', '2'};
  EXPECT_FALSE(CheckCardId(card, other));
  // A null id is refused rather than dereferenced.
  EXPECT_FALSE(CheckCardId(card, nullptr));

  struct Case {
    const char* key;
    std::size_t width;
    bool matches;
  };
  // The card's user key bytes 0x1A 0x2B 0x3C are matched as the upper-case text "1A2B3C" read
  // within the given width.
  const Case keys[] = {
      {"1A2B3C", 7, true},  {"1a2b3c", 7, false},   // lower case is refused
      {"1A2B3", 7, false},  {"1A2B3C0", 7, false},  // no zero within the field: all 7 count
      {"1A2B3C", 6, true},                          // read within its width, no zero needed
      {"1A2B3CD", 6, true}, {nullptr, 7, false},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(c.key ? c.key : "null");
    EXPECT_EQ(VerifyUserKey(card, c.key, c.width), c.matches);
  }
  // Zero and a value near the top of 32 bits both give 'G'.
  EXPECT_EQ(LevelFor(0), 'G');
  EXPECT_EQ(LevelFor(4000000000u), 'G');
}

}  // namespace
