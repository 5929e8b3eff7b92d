/*
 * Shared helpers for the card image tests. PlainCard starts from the default record for a fixed
 * date and sets a header, group 7, the marker, station 12, id "C0001", the money, points and user
 * key. It fills bytes 200 to 239 with their own offsets, so a round trip shows any moved or lost
 * byte. Group sets a CardGroup's id and password in one call.
 */
#pragma once

#include <cstring>
#include <string>

#include "image/CardImage.h"

namespace guestcard_test {

using namespace guestcard;

// A plain (deciphered) SLE4442 card of group 7 as an issuer lays it out, with known values.
inline GuestRecord PlainCard() {
  GuestRecord r = DefaultGuestRecord(std::chrono::year_month_day{
      std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{14}});
  std::uint8_t* b = r.bytes.data();
  const std::uint8_t header[] = {0xA2, 0x13, 0x10, 0x91};
  std::memcpy(b, header, 4);
  PutU16(b, field::kGroupId, 7);
  std::memcpy(b + field::kMarker, kCardMarker.data(), kCardMarker.size());
  r.SetStation(12);
  PutFieldText(b, field::kCardId, field::kCardIdWidth, "C0001");
  r.SetBalance(123.45);
  r.SetPoints(77);
  b[field::kUserKey] = 0x1A;
  b[field::kUserKey + 1] = 0x2B;
  b[field::kUserKey + 2] = 0x3C;
  r.SetPreviousBalance(150.5f);
  r.SetPreviousPoints(-3);
  for (std::size_t i = 200; i < 240; ++i) b[i] = static_cast<std::uint8_t>(i);  // issuer's bytes
  return r;
}

inline CardGroup Group(std::int32_t id, const std::string& password) {
  CardGroup g;
  g.Set(id, password);
  return g;
}

}  // namespace guestcard_test
