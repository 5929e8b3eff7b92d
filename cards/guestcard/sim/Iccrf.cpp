// Simulated iccrf driver (reader type 4): Mifare 1K cards, 16 sectors of 4 blocks of 16 bytes;
// the last block of each sector is its trailer, whose first six bytes are the sector's key A.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "DriverExport.h"

using guestcard::sim::CallLine;
using guestcard::sim::Hex;

namespace {

guestcard::sim::Simulator& Sim() {
  static guestcard::sim::Simulator simulator(1024, "rf_write");
  return simulator;
}

constexpr int kHandle = 7;
constexpr int kError = -1;
constexpr int kInitFailed = 0xFF7E;  // -130 as the 16-bit number the caller takes it for
constexpr int kSectors = 16;
constexpr int kBlocks = 64;
constexpr int kBlockSize = 16;

struct MifareSession {
  guestcard::sim::ReaderSession reader;
  bool selected = false;
  int authenticatedSector = -1;
  std::array<std::optional<std::array<unsigned char, 6>>, kSectors> keys;
} session;

bool IsTrailer(int block) {
  return block % 4 == 3;
}

// Selecting a card (again) ends any authentication, as on a real card.
void Deselect() {
  session.selected = false;
  session.authenticatedSector = -1;
}

bool Usable(const guestcard::sim::Simulator::Call& call, int handle) {
  return !call.fails && session.reader.Valid(handle) && call.cardThere;
}

}  // namespace

SIM_EXPORT int rf_init(int port, int baud) {
  const auto call = Sim().Begin(CallLine("rf_init", port, baud));
  if (call.fails || port < 0) return kInitFailed;
  session = {};
  session.reader = {true, kHandle, false};
  return kHandle;
}

SIM_EXPORT int rf_exit(int handle) {
  const auto call = Sim().Begin(CallLine("rf_exit", handle));
  if (call.fails || !session.reader.Valid(handle)) return kError;
  session = {};
  return 0;
}

SIM_EXPORT int rf_beep(int handle, int duration) {
  const auto call = Sim().Begin(CallLine("rf_beep", handle, duration));
  return call.fails || !session.reader.Valid(handle) ? kError : 0;
}

// Fills the 18-byte buffer with the reader's name and version, zero-terminated.
SIM_EXPORT int rf_get_status(int handle, char* text18) {
  const auto call = Sim().Begin(CallLine("rf_get_status", handle, "*"));
  if (call.fails || !session.reader.Valid(handle) || !call.settings.ready || text18 == nullptr)
    return kError;
  const std::string& text = call.settings.statusText;
  const std::size_t size = std::min<std::size_t>(text.size(), 17);
  std::memcpy(text18, text.data(), size);
  text18[size] = '\0';
  return 0;
}

SIM_EXPORT int rf_card(int handle, int mode, unsigned char* serial4) {
  const auto call = Sim().Begin(CallLine("rf_card", handle, mode, "*"));
  Deselect();
  if (!Usable(call, handle) || serial4 == nullptr) return kError;
  if (!Sim().ReadMemory(0, 4, serial4)) return kError;
  session.selected = true;
  return 0;
}

SIM_EXPORT int rf_load_key(int handle, int mode, int sector, const unsigned char* key6) {
  const auto call = Sim().Begin(CallLine("rf_load_key", handle, mode, sector, Hex(key6, 6)));
  if (call.fails || !session.reader.Valid(handle) || mode != 0 || sector < 0 ||
      sector >= kSectors || key6 == nullptr)
    return kError;
  std::array<unsigned char, 6> key{};
  std::memcpy(key.data(), key6, key.size());
  session.keys[sector] = key;
  return 0;
}

// Mode 0 authenticates with key A, compared with the first six bytes of the sector trailer.
SIM_EXPORT int rf_authentication(int handle, int mode, int sector) {
  const auto call = Sim().Begin(CallLine("rf_authentication", handle, mode, sector));
  session.authenticatedSector = -1;
  if (!Usable(call, handle) || !session.selected || mode != 0 || sector < 0 || sector >= kSectors ||
      !session.keys[sector])
    return kError;
  unsigned char trailer[kBlockSize];
  if (!call.settings.mifareAuth ||
      !Sim().ReadMemory((sector * 4 + 3) * kBlockSize, kBlockSize, trailer) ||
      std::memcmp(trailer, session.keys[sector]->data(), 6) != 0) {
    Deselect();  // a failed authentication halts the card until it is selected again
    return kError;
  }
  session.authenticatedSector = sector;
  return 0;
}

SIM_EXPORT int rf_read(int handle, int block, unsigned char* data16) {
  const auto call = Sim().Begin(CallLine("rf_read", handle, block, "*"));
  if (!Usable(call, handle) || block < 0 || block >= kBlocks ||
      block / 4 != session.authenticatedSector)
    return kError;
  if (!Sim().ReadMemory(block * kBlockSize, kBlockSize, data16)) return kError;
  if (IsTrailer(block)) std::memset(data16, 0, 6);  // key A never reads back
  return 0;
}

// The manufacturer block and the trailers are never written here.
SIM_EXPORT int rf_write(int handle, int block, const unsigned char* data16) {
  const auto call = Sim().Begin(CallLine("rf_write", handle, block, Hex(data16, kBlockSize)));
  if (!Usable(call, handle) || block <= 0 || block >= kBlocks || IsTrailer(block) ||
      block / 4 != session.authenticatedSector)
    return kError;
  return Sim().WriteMemory(call, block * kBlockSize, data16, kBlockSize) ? 0 : kError;
}

SIM_SIGNATURE(rf_init, rf_init_t);
SIM_SIGNATURE(rf_exit, rf_exit_t);
SIM_SIGNATURE(rf_beep, rf_beep_t);
SIM_SIGNATURE(rf_get_status, rf_get_status_t);
SIM_SIGNATURE(rf_card, rf_card_t);
SIM_SIGNATURE(rf_load_key, rf_load_key_t);
SIM_SIGNATURE(rf_authentication, rf_authentication_t);
SIM_SIGNATURE(rf_read, rf_read_t);
SIM_SIGNATURE(rf_write, rf_write_t);
