// guestcard-issue: issues a guest card as a file of its card memory, the memory of the simulated
// card readers: 256 bytes for a contact card, 1024 for a Mifare card. Tests, the demo and
// outside checkers make their cards with it.
//
//   guestcard-issue --out FILE --card-id ID [--type 2|3|4|8|16] [--group N] [--password PW]
//                   [--balance YUAN] [--points N] [--user-key HEX6] [--valid-until yyyymmdd]
//                   [--station N] [--serial HEX8] [--mifare-key HEX12]
//
// The card gets the chip header of its type (SLE4442 for 2 and 16, SLE4428 for 3 and 4), the
// group id, the card marker, the card id, and both blocks enciphered with the key of the
// group password; the rest is the default guest record. A Mifare card (type 8) holds the
// 256-byte image in its data blocks as the reader library maps it: block 0 is the
// manufacturer block (serial number, its check byte and the chip header), the group id sits at
// image offset 25, and every sector trailer holds key A (the library's key unless told),
// the factory access bits and a key B of six FF bytes.

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "MifareLayout.h"
#include "image/CardChecks.h"
#include "image/CardImage.h"

namespace {

using namespace guestcard;

int Usage(const char* message) {
  std::fprintf(stderr, "guestcard-issue: %s\n", message);
  std::fprintf(
      stderr,
      "usage: guestcard-issue --out FILE --card-id ID [--type 2|3|4|16] [--group N]\n"
      "       [--password PW] [--balance YUAN] [--points N] [--user-key HEX6]\n"
      "       [--valid-until yyyymmdd] [--station N] [--serial HEX8] [--mifare-key HEX12]\n");
  return 2;
}

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "123", "123.4" or "123.45" yuan as whole fen, without a detour through floating point.
bool ParseFen(std::string_view text, std::uint32_t& fen) {
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view cents = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  std::uint64_t yuan = 0;
  if (whole.empty() || cents.size() > 2 || !ParseWhole(whole, yuan)) return false;
  std::uint64_t part = 0;
  if (!cents.empty() && !ParseWhole(cents, part)) return false;
  if (cents.size() == 1) part *= 10;
  std::uint64_t total = yuan * 100 + part;
  if (yuan > 100'000'000'000ULL || total > 0xFFFFFFFFULL) return false;
  fen = static_cast<std::uint32_t>(total);
  return true;
}

bool IsHex(std::string_view text) {
  return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

bool IsDate(std::string_view text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (name.substr(0, 2) != "--" || i + 1 >= argc) return Usage("options take a value");
    options[std::string(name.substr(2))] = argv[++i];
  }
  static const char* const kKnown[] = {"out",         "card-id", "type",   "group",
                                       "password",    "balance", "points", "user-key",
                                       "valid-until", "station", "serial", "mifare-key"};
  for (const auto& [name, value] : options) {
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) return Usage(("unknown option --" + name).c_str());
  }
  auto get = [&](const char* name, const char* fallback) {
    auto found = options.find(name);
    return found == options.end() ? std::string(fallback) : found->second;
  };
  std::string out = get("out", "");
  std::string cardId = get("card-id", "");
  if (out.empty() || cardId.empty()) return Usage("--out and --card-id are needed");
  if (cardId.size() > field::kCardIdWidth) return Usage("the card id has at most 21 bytes");

  std::int32_t type = kSle4442;
  std::uint16_t group = 0;
  std::uint32_t points = 0;
  std::uint32_t fen = 0;
  std::uint16_t station = 0;
  if (!ParseWhole(get("type", "2"), type) ||
      (type != kSle4442 && type != kSle4428 && type != kSle4428Lkic && type != kSle4442Lkic &&
       type != kMifare))
    return Usage("--type is 2, 3, 4, 8 or 16");
  if (!ParseWhole(get("group", "0"), group)) return Usage("--group is 0 to 65535");
  if (!ParseWhole(get("points", "0"), points)) return Usage("--points is a whole number");
  if (!ParseWhole(get("station", "0"), station)) return Usage("--station is 0 to 65535");
  if (!ParseFen(get("balance", "0"), fen)) return Usage("--balance is yuan with up to 2 decimals");
  std::string password = get("password", "");
  if (password.size() > 8) return Usage("the group password has at most 8 characters");
  std::string userKey = get("user-key", "6B7871");
  if (userKey.size() != 6 || !IsHex(userKey)) return Usage("--user-key is 6 hex digits");

  auto today = std::chrono::year_month_day{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  GuestRecord record = DefaultGuestRecord(today);
  std::uint8_t* b = record.bytes.data();
  static const std::uint8_t kHeader4442[] = {0xA2, 0x13, 0x10, 0x91};
  static const std::uint8_t kHeader4428[] = {0x92, 0x23, 0x10, 0x91};
  bool is4428 = type == kSle4428 || type == kSle4428Lkic;
  const bool mifare = type == kMifare;
  std::string serial = get("serial", "C0FFEE01");
  const std::string libraryKey = HexText(CardKeySettings{}.mifareKeyA.data(), 6);
  std::string mifareKey = get("mifare-key", libraryKey.c_str());
  if (serial.size() != 8 || !IsHex(serial)) return Usage("--serial is 8 hex digits");
  if (mifareKey.size() != 12 || !IsHex(mifareKey)) return Usage("--mifare-key is 12 hex digits");
  if (mifare) {
    static const std::uint8_t kMifareHeader[] = {0x88, 0x04, 0x00};
    HexBytes(serial, b, 4);
    b[4] = b[0] ^ b[1] ^ b[2] ^ b[3];
    std::memcpy(b + field::kMifareHeader, kMifareHeader, 3);
    PutU16(b, field::kMifareGroupId, group);
  } else {
    std::memcpy(b + field::kContactHeader, is4428 ? kHeader4428 : kHeader4442, 4);
    PutU16(b, field::kGroupId, group);
  }
  std::memcpy(b + field::kMarker, kCardMarker.data(), kCardMarker.size());
  record.SetStation(station);
  PutFieldText(b, field::kCardId, field::kCardIdWidth, cardId);
  record.SetBalance(fen / 100.0);
  record.SetPoints(points);
  HexBytes(userKey, b + field::kUserKey, field::kUserKeyWidth);
  std::string validUntil = get("valid-until", "");
  if (!validUntil.empty()) {
    if (!IsDate(validUntil)) return Usage("--valid-until is yyyymmdd");
    PutFieldText(b, field::kValidUntil, field::kDateWidth, validUntil);
  }

  CardGroup cardGroup;
  cardGroup.Set(group, password);
  std::optional<CardBytes> image = ImageFromRecord(record, cardGroup.Key());
  if (!image || CheckCard(RecordFromImage(*image, cardGroup.Key(), type), type, cardGroup) != 0)
    return Usage("the card does not read back");  // a fault of this tool, never of the input

  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "guestcard-issue: %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  std::string memory(image->begin(), image->end());
  if (mifare) {
    // The image over the data blocks; each sector trailer: key A, access bits, key B.
    memory.assign(1024, '\0');
    std::uint8_t trailer[kMifareBlockSize] = {0,    0,    0,    0,    0,    0,    0xFF, 0x07,
                                              0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    HexBytes(mifareKey, trailer, 6);
    for (int block = 3; block < 64; block += 4)
      std::memcpy(memory.data() + block * kMifareBlockSize, trailer, kMifareBlockSize);
    for (int offset = 0; offset < static_cast<int>(kCardSize); offset += kMifareBlockSize)
      std::memcpy(memory.data() + MifareBlockOf(offset) * kMifareBlockSize, image->data() + offset,
                  kMifareBlockSize);
  }
  bool written = std::fwrite(memory.data(), 1, memory.size(), file) == memory.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "guestcard-issue: %s: cannot write the card\n", out.c_str());
    return 1;
  }
  return 0;
}
