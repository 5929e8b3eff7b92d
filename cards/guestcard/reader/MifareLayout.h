#pragma once

// How the card image lies over a Mifare 1K card: 16 bytes per block, the three data blocks of
// each sector in order, each sector's fourth block (its trailer: keys and access bits) left out.
namespace guestcard {

constexpr int kMifareBlockSize = 16;
constexpr int kMifareDataPerSector = 3 * kMifareBlockSize;
constexpr int kMifareDataBytes = 16 * kMifareDataPerSector;  // 768: sectors 0-15

// Block that holds image offset `offset`.
constexpr int MifareBlockOf(int offset) {
  return (offset / kMifareDataPerSector) * 4 + (offset / kMifareBlockSize) % 3;
}
constexpr int MifareSectorOf(int block) {
  return block / 4;
}
constexpr bool IsMifareTrailer(int block) {
  return block % 4 == 3;
}

}  // namespace guestcard
