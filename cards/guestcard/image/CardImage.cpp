#include "image/CardImage.h"

#include <nettle/des.h>
#include <nettle/sha2.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace guestcard {

namespace {

// Combined with the group password into the card key.
constexpr CardKey kKeyTable{0x5A, 0x3C, 0x96, 0xE1, 0x0F, 0x78, 0xA5, 0x2D};

// 贵宾 in GBK: the default class name.
constexpr std::array<std::uint8_t, 4> kDefaultClassName{0xB9, 0xF3, 0xB1, 0xF6};

bool IsDigits(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  return true;
}

std::string DateDigits(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

void DesBlocks(const CardKey& key, const std::uint8_t* in, std::uint8_t* out, bool encipher) {
  des_ctx ctx;
  // Weak keys are not refused: the card key is whatever the group password gives.
  des_set_key(&ctx, key.data());
  if (encipher)
    des_encrypt(&ctx, field::kBlockWidth, out, in);
  else
    des_decrypt(&ctx, field::kBlockWidth, out, in);
}

// Block A's bytes within the block: the check sits at 1-4, the fen at 5-8.
constexpr std::size_t kCheckInBlock = field::kRecordBalance - field::kBlockA;
constexpr std::size_t kFenInBlock = field::kImageBalanceFen - field::kBlockA;

// The check of a deciphered block A: FNV-1a over every byte but the check's own four, never
// zero (zero is what cards written before the check hold).
std::uint32_t BlockACheck(const std::uint8_t* block) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < field::kBlockWidth; ++i) {
    if (i >= kCheckInBlock && i < kFenInBlock) continue;
    hash = (hash ^ block[i]) * 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

// The lower half of a double near fen / 100, as a program leaves it that lays the record's
// balance over the image: the quotient may be off the nearest double by a few units in the
// last place, depending on how the balance was worked out.
bool IsLowerHalfOfBalance(std::uint32_t value, std::uint32_t fen) {
  constexpr int kUlps = 4;
  std::uint64_t bits;
  const double nearest = fen / 100.0;
  std::memcpy(&bits, &nearest, sizeof bits);
  for (int step = -kUlps; step <= kUlps; ++step)
    if (static_cast<std::uint32_t>(bits + static_cast<std::uint64_t>(step)) == value) return true;
  return false;
}

}  // namespace

std::uint16_t GetU16(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t GetU32(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::int16_t GetI16(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::int16_t>(GetU16(bytes, offset));
}

float GetF32(const std::uint8_t* bytes, std::size_t offset) {
  std::uint32_t raw = GetU32(bytes, offset);
  float value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

double GetF64(const std::uint8_t* bytes, std::size_t offset) {
  std::uint64_t raw =
      static_cast<std::uint64_t>(GetU32(bytes, offset + 4)) << 32 | GetU32(bytes, offset);
  double value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

void PutU16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::uint8_t* bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutI16(std::uint8_t* bytes, std::size_t offset, std::int16_t value) {
  PutU16(bytes, offset, static_cast<std::uint16_t>(value));
}

void PutF32(std::uint8_t* bytes, std::size_t offset, float value) {
  std::uint32_t raw;
  std::memcpy(&raw, &value, sizeof raw);
  PutU32(bytes, offset, raw);
}

void PutF64(std::uint8_t* bytes, std::size_t offset, double value) {
  std::uint64_t raw;
  std::memcpy(&raw, &value, sizeof raw);
  PutU32(bytes, offset, static_cast<std::uint32_t>(raw));
  PutU32(bytes, offset + 4, static_cast<std::uint32_t>(raw >> 32));
}

std::string FieldText(const std::uint8_t* bytes, std::size_t offset, std::size_t width) {
  const std::uint8_t* start = bytes + offset;
  const void* zero = std::memchr(start, 0, width);
  std::size_t length = zero ? static_cast<const std::uint8_t*>(zero) - start : width;
  return std::string(reinterpret_cast<const char*>(start), length);
}

void PutFieldText(std::uint8_t* bytes, std::size_t offset, std::size_t width,
                  std::string_view text) {
  std::memset(bytes + offset, 0, width);
  std::memcpy(bytes + offset, text.data(), std::min(width, text.size()));
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

void HexBytes(std::string_view text, std::uint8_t* bytes, std::size_t count) {
  auto digit = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t high = 2 * i < text.size() ? digit(text[2 * i]) : 0;
    std::uint8_t low = 2 * i + 1 < text.size() ? digit(text[2 * i + 1]) : 0;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
}

void CardGroup::Set(std::int32_t groupId, std::string_view password) {
  id_ = groupId;
  // Up to 8 characters, ending at the first zero byte; the rest of the 8 bytes is zero.
  std::string_view used = password.substr(0, std::min(password.size(), key_.size()));
  used = used.substr(0, std::min(used.size(), used.find('\0')));
  for (std::size_t i = 0; i < key_.size(); ++i)
    key_[i] = kKeyTable[i] ^ (i < used.size() ? static_cast<std::uint8_t>(used[i]) : 0);
}

void EncipherBlock(const CardKey& key, const std::uint8_t* in, std::uint8_t* out) {
  DesBlocks(key, in, out, true);
}

void DecipherBlock(const CardKey& key, const std::uint8_t* in, std::uint8_t* out) {
  DesBlocks(key, in, out, false);
}

GuestRecord DefaultGuestRecord(std::chrono::year_month_day today, const CardKeySettings& settings) {
  using namespace std::chrono;
  GuestRecord record;
  std::uint8_t* b = record.bytes.data();
  std::memcpy(b + field::kUserKey, settings.defaultUserKey.data(), field::kUserKeyWidth);
  PutFieldText(b, field::kValidUntil, field::kDateWidth,
               DateDigits(year_month_day{sys_days{today} + days{3650}}));
  b[field::kBlockA0] = 100;
  record.SetBalance(0.0);
  record.SetLevel('G');
  b[field::kBlockA80] = 'Z';
  std::memcpy(b + field::kClassName, kDefaultClassName.data(), kDefaultClassName.size());
  PutFieldText(b, field::kBirthday, field::kDateWidth,
               DateDigits(year_month_day{year{1980}, month{10}, day{28}}));
  return record;
}

std::optional<std::uint32_t> YuanToFen(double yuan) {
  if (!std::isfinite(yuan)) return std::nullopt;
  double fen = std::round(yuan * 100.0);
  if (fen < 0.0 || fen > 4294967295.0) return std::nullopt;
  return static_cast<std::uint32_t>(fen);
}

GuestRecord RecordFromImage(const CardBytes& image, const CardKey& key, std::int32_t cardType) {
  CardBytes plain = image;
  std::uint8_t* p = plain.data();
  DecipherBlock(key, image.data() + field::kBlockB, p + field::kBlockB);
  DecipherBlock(key, image.data() + field::kBlockA, p + field::kBlockA);

  GuestRecord record;
  record.bytes = plain;
  std::uint32_t fen = GetU32(p, field::kImageBalanceFen);
  std::memset(record.bytes.data() + field::kRecordBalance, 0, 8);
  record.SetBalance(fen / 100.0);
  record.SetPreviousBalance(GetF32(p, field::kPreviousBalance) / 100.0f);
  if (cardType == kMifare)
    PutU16(record.bytes.data(), field::kGroupId, GetU16(p, field::kMifareGroupId));
  return record;
}

bool KeyFits(const GuestRecord& record) {
  const auto letter = [&](std::size_t offset) {
    const std::uint8_t c = record.bytes[offset];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  return IsDigits(record.bytes.data() + field::kValidUntil, field::kDateWidth) &&
         letter(field::kLevel) && letter(field::kBlockA80);
}

std::optional<CardBytes> ImageFromRecord(const GuestRecord& record, const CardKey& key) {
  std::optional<std::uint32_t> fen = YuanToFen(record.Balance());
  float previous = record.PreviousBalance();
  if (!fen || !std::isfinite(previous)) return std::nullopt;

  CardBytes plain = record.bytes;
  std::uint8_t* p = plain.data();
  PutU32(p, field::kImageBalanceFen, *fen);
  PutU32(p, field::kRecordBalance, BlockACheck(p + field::kBlockA));
  PutF32(p, field::kPreviousBalance, static_cast<float>(std::round(previous * 100.0)));

  CardBytes image = plain;
  EncipherBlock(key, p + field::kBlockB, image.data() + field::kBlockB);
  EncipherBlock(key, p + field::kBlockA, image.data() + field::kBlockA);
  return image;
}

bool BlockAWhole(const CardBytes& image, const CardKey& key) {
  std::uint8_t block[field::kBlockWidth];
  DecipherBlock(key, image.data() + field::kBlockA, block);
  const std::uint32_t stored = GetU32(block, kCheckInBlock);
  return stored == BlockACheck(block) || stored == 0 ||
         IsLowerHalfOfBalance(stored, GetU32(block, kFenInBlock));
}

CardBytes WithBlockACheck(const CardBytes& image, const CardKey& key) {
  std::uint8_t block[field::kBlockWidth];
  DecipherBlock(key, image.data() + field::kBlockA, block);
  PutU32(block, kCheckInBlock, BlockACheck(block));
  CardBytes checked = image;
  EncipherBlock(key, block, checked.data() + field::kBlockA);
  return checked;
}

std::string CardDigest(const std::uint8_t* bytes, std::size_t count) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, count, bytes);
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  std::string text = HexText(digest, sizeof digest);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace guestcard
