#pragma once

// The 256 bytes of a guest card as stored on the chip (the card image), and the guest record
// the library hands to its callers: the same bytes with both enciphered blocks deciphered and
// the money turned into yuan. Every multi-byte field is little-endian and may sit at any
// offset, so fields are read and written through byte accessors, never through a struct laid
// over the bytes.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace guestcard {

constexpr std::size_t kCardSize = 256;
using CardBytes = std::array<std::uint8_t, kCardSize>;

// Field offsets and widths shared by the image and the record.
namespace field {
constexpr std::size_t kContactHeader = 0;   // 4 bytes, set by the chip maker
constexpr std::size_t kMifareHeader = 5;    // 3 bytes of the manufacturer block
constexpr std::size_t kGroupId = 8;         // u16 (contact cards; the record's group for all)
constexpr std::size_t kMifareGroupId = 25;  // u16 (Mifare cards)
constexpr std::size_t kMarker = 27;         // 5 bytes
constexpr std::size_t kMarkerWidth = 5;
constexpr std::size_t kStation = 32;  // u16, station of the last consumption
constexpr std::size_t kCardId = 34;   // text, zero-padded
constexpr std::size_t kCardIdWidth = 21;
constexpr std::size_t kBlockA = 66;  // enciphered, 16 bytes
constexpr std::size_t kBlockB = 83;  // enciphered, 16 bytes
constexpr std::size_t kBlockWidth = 16;
constexpr std::size_t kBlockA0 = 66;          // byte, default 100
constexpr std::size_t kImageBalanceFen = 71;  // u32 (image)
constexpr std::size_t kRecordBalance = 67;    // IEEE double, yuan (record)
constexpr std::size_t kPoints = 75;           // u32
constexpr std::size_t kLevel = 79;            // letter
constexpr std::size_t kBlockA80 = 80;         // letter, default 'Z'
constexpr std::size_t kUserKey = 83;          // 3 bytes
constexpr std::size_t kUserKeyWidth = 3;
constexpr std::size_t kValidUntil = 87;  // "yyyymmdd"
constexpr std::size_t kDateWidth = 8;
constexpr std::size_t kClassName = 100;  // text, zero-padded
constexpr std::size_t kClassNameWidth = 9;
constexpr std::size_t kBirthday = 171;         // "yyyymmdd"
constexpr std::size_t kPreviousBalance = 249;  // IEEE single: fen (image), yuan (record)
constexpr std::size_t kPreviousPoints = 253;   // i16
// The library writes the image from this offset on; the bytes before belong to the issuer.
constexpr std::size_t kWritableFrom = 32;
}  // namespace field

// Little-endian byte accessors over any byte buffer. The caller keeps offset + width within
// the buffer; the card layouts above do by construction.
std::uint16_t GetU16(const std::uint8_t* bytes, std::size_t offset);
std::uint32_t GetU32(const std::uint8_t* bytes, std::size_t offset);
std::int16_t GetI16(const std::uint8_t* bytes, std::size_t offset);
float GetF32(const std::uint8_t* bytes, std::size_t offset);
double GetF64(const std::uint8_t* bytes, std::size_t offset);
void PutU16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value);
void PutU32(std::uint8_t* bytes, std::size_t offset, std::uint32_t value);
void PutI16(std::uint8_t* bytes, std::size_t offset, std::int16_t value);
void PutF32(std::uint8_t* bytes, std::size_t offset, float value);
void PutF64(std::uint8_t* bytes, std::size_t offset, double value);

// A text of a fixed-width field: the bytes up to the first zero byte, never past the width.
std::string FieldText(const std::uint8_t* bytes, std::size_t offset, std::size_t width);
// Writes text zero-padded into a fixed-width field; a longer text is cut to the width.
void PutFieldText(std::uint8_t* bytes, std::size_t offset, std::size_t width,
                  std::string_view text);

// Bytes as upper-case hex digits, two per byte; and back, two digits per byte, where 0-9, A-F
// and a-f count and any other character counts as 0 (a short text leaves the rest 0).
std::string HexText(const std::uint8_t* bytes, std::size_t count);
void HexBytes(std::string_view text, std::uint8_t* bytes, std::size_t count);

// The library's built-in card secrets. They must be the same in every program that issues or
// reads these cards.
struct CardKeySettings {
  std::array<std::uint8_t, 6> mifareKeyA{0x3C, 0x91, 0x5E, 0x08, 0xB7, 0xA4};
  // The programmable security code of SLE4442 (first 3 bytes) and SLE4428 (first 2) cards.
  std::array<std::uint8_t, 6> psc{0xE2, 0x58, 0x1D, 0x9A, 0x36, 0xC0};
  std::array<std::uint8_t, 3> defaultUserKey{'k', 'x', 'q'};

  std::string PscText() const { return HexText(psc.data(), psc.size()); }
};

// The fixed bytes at image offset 27 that mark a card of this system.
constexpr std::array<std::uint8_t, field::kMarkerWidth> kCardMarker{0x4B, 0x52, 0x56, 0x47, 0x43};

// Card types, as the callers number them.
enum CardType : std::int32_t {
  kSle4442 = 2,       // hnic32 and MWIC_32 readers
  kSle4428 = 3,       // hnic32 and MWIC_32 readers
  kSle4428Lkic = 4,   // Lkic32 reader
  kMifare = 8,        // iccrf reader
  kSle4442Lkic = 16,  // Lkic32 reader
};

using CardKey = std::array<std::uint8_t, 8>;

// The group a station works in and the DES key of its cards, derived from the group password.
// Before any group is set the group id is 0 and the key is the one of an empty password.
class CardGroup {
 public:
  CardGroup() { Set(0, {}); }
  // The password counts up to 8 characters (up to its first zero byte).
  void Set(std::int32_t groupId, std::string_view password);

  std::int32_t Id() const { return id_; }
  const CardKey& Key() const { return key_; }

 private:
  std::int32_t id_ = 0;
  CardKey key_{};
};

// DES over 16 bytes as two 8-byte blocks, each enciphered on its own (no chaining between
// them), as the readers' driver did it for the cards already issued.
void EncipherBlock(const CardKey& key, const std::uint8_t* in, std::uint8_t* out);
void DecipherBlock(const CardKey& key, const std::uint8_t* in, std::uint8_t* out);

// The guest record: 256 bytes, laid out as the image with block A and B deciphered, the
// balance a double in yuan at 67 and the previous balance a single in yuan at 249.
class GuestRecord {
 public:
  CardBytes bytes{};

  std::int32_t GroupId() const { return GetU16(bytes.data(), field::kGroupId); }
  std::uint16_t Station() const { return GetU16(bytes.data(), field::kStation); }
  void SetStation(std::uint16_t station) { PutU16(bytes.data(), field::kStation, station); }
  std::string CardId() const {
    return FieldText(bytes.data(), field::kCardId, field::kCardIdWidth);
  }
  double Balance() const { return GetF64(bytes.data(), field::kRecordBalance); }
  void SetBalance(double yuan) { PutF64(bytes.data(), field::kRecordBalance, yuan); }
  std::uint32_t Points() const { return GetU32(bytes.data(), field::kPoints); }
  void SetPoints(std::uint32_t points) { PutU32(bytes.data(), field::kPoints, points); }
  char Level() const { return static_cast<char>(bytes[field::kLevel]); }
  void SetLevel(char level) { bytes[field::kLevel] = static_cast<std::uint8_t>(level); }
  // The user key as 6 upper-case hex digits.
  std::string UserKey() const { return HexText(bytes.data() + field::kUserKey, 3); }
  std::string ValidUntil() const {
    return FieldText(bytes.data(), field::kValidUntil, field::kDateWidth);
  }
  float PreviousBalance() const { return GetF32(bytes.data(), field::kPreviousBalance); }
  void SetPreviousBalance(float yuan) { PutF32(bytes.data(), field::kPreviousBalance, yuan); }
  std::int16_t PreviousPoints() const { return GetI16(bytes.data(), field::kPreviousPoints); }
  void SetPreviousPoints(std::int16_t points) {
    PutI16(bytes.data(), field::kPreviousPoints, points);
  }
};

// The record a read starts from, and the working record after every write: all zero, then the
// default user key, valid-until today + 3650 days, byte 66 = 100, level "G", byte 80 "Z", the
// class name 贵宾 in GBK, birthday 1980-10-28.
GuestRecord DefaultGuestRecord(std::chrono::year_month_day today,
                               const CardKeySettings& settings = {});

// The image as stored on the card: deciphers both blocks and turns it into a guest record
// (balance and previous balance into yuan; for Mifare cards the group id is taken from offset
// 25). Whether the key was the right one shows only in the result (KeyFits).
GuestRecord RecordFromImage(const CardBytes& image, const CardKey& key, std::int32_t cardType);

// Whether the blocks deciphered to a card's plain text: block B's valid-until must be 8 digits
// and block A's level code and the letter after it must be letters. A card of the group read
// with a wrong group password deciphers to garbage, and so does a block that a torn write left
// half old and half new; such a record must never be debited, enciphered or written back.
bool KeyFits(const GuestRecord& record);

// The image to write for a record (of which the library writes bytes 32-255 only): money back into
// whole fen (rounded to the nearest), both blocks enciphered. Bytes 67-70 of block A, which the
// record's balance covers and no reader interprets, carry the block's check (BlockAWhole). Gives
// nothing when the balance does not fit the card's field (negative, not finite, or beyond 32
// bits of fen) or the previous balance is not finite.
std::optional<CardBytes> ImageFromRecord(const GuestRecord& record, const CardKey& key);

// Whether block A of the image deciphers whole: bytes 67-70 hold the check of the block's other
// twelve bytes that the library writes there. DES enciphers the block as two halves of 8 bytes,
// and a write torn inside the block leaves a half that deciphers to garbage, or one half new and
// the other old; either way the check fails. Cards written before the check carry zero there,
// or, from programs that lay the guest record's balance (a double at 67-74) over the image
// before putting the fen at 71, the lower half of that double: both still read. A torn write
// never gives either of those, but a card issued with other bytes there fails. With the wrong
// key the block fails too, as the letters of KeyFits do.
bool BlockAWhole(const CardBytes& image, const CardKey& key);

// The image with block A enciphered again carrying its check, every other byte as it was: the
// values a card holds, in the form this version writes. An image of that form comes back
// unchanged. What a torn write is undone with, so that the card then never holds a block half
// of the form before the check and half of the write's.
CardBytes WithBlockACheck(const CardBytes& image, const CardKey& key);

// A digest of card bytes (SHA-256, 64 lower-case hex digits): what a record of a card write
// keeps of the card's state before and after it.
std::string CardDigest(const std::uint8_t* bytes, std::size_t count);

// The balance as whole fen, when it fits the card's unsigned 32-bit field.
std::optional<std::uint32_t> YuanToFen(double yuan);

}  // namespace guestcard
