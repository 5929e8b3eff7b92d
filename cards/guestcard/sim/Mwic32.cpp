// Simulated MWIC_32 driver (reader type 6): SLE4442 and SLE4428 contact cards.
#include <cstring>

#include "DriverExport.h"

using guestcard::sim::CallLine;
using guestcard::sim::Hex;

namespace {

// 256 bytes of card memory; the write switches count swr_4442 calls only.
guestcard::sim::Simulator& Sim() {
  static guestcard::sim::Simulator simulator(256, "swr_4442");
  return simulator;
}

guestcard::sim::ReaderSession session;

// auto_init returns this handle whatever the port.
constexpr int kHandle = 9;
constexpr int kError = -1;

}  // namespace

SIM_EXPORT int auto_init(int port, int baud) {
  const auto call = Sim().Begin(CallLine("auto_init", port, baud));
  if (call.fails || port < 0) return kError;
  session = {true, kHandle, false};
  return kHandle;
}

SIM_EXPORT int ic_exit(int handle) {
  const auto call = Sim().Begin(CallLine("ic_exit", handle));
  if (call.fails || !session.Valid(handle)) return kError;
  session = {};
  return 0;
}

SIM_EXPORT int get_status(int handle, short* status) {
  const auto call = Sim().Begin(CallLine("get_status", handle, "*"));
  // Only a ready reader answers; a missing card is not an error here but a status of 0, against 1
  // when the card is there.
  if (call.fails || !session.Valid(handle) || !call.settings.ready || status == nullptr)
    return kError;
  *status = call.cardThere ? 1 : 0;
  return 0;
}

SIM_EXPORT int chk_4442(int handle) {
  const auto call = Sim().Begin(CallLine("chk_4442", handle));
  if (call.fails || !session.Valid(handle) || !call.cardThere) return kError;
  // Checking the card also drops a presented code, so writes need csc_4442 again.
  session.pscPresented = false;
  return 0;
}

SIM_EXPORT int srd_4442(int handle, int offset, int length, unsigned char* buffer) {
  const auto call = Sim().Begin(CallLine("srd_4442", handle, offset, length, "*"));
  return guestcard::sim::ReadContactCard(Sim(), call, session, handle, offset, length, buffer);
}

SIM_EXPORT int swr_4442(int handle, int offset, int length, const unsigned char* bytes) {
  const auto call = Sim().Begin(
      CallLine("swr_4442", handle, offset, length, Hex(bytes, length > 0 ? length : 0)));
  return guestcard::sim::WriteContactCard(Sim(), call, session, handle, offset, length, bytes);
}

// digits: how many hex digits of the text to turn into bytes (two per byte).
SIM_EXPORT int asc_hex(const char* hexText, unsigned char* bytes, int digits) {
  // strnlen stops at the terminator or after digits characters, so the log shows only the part of
  // the text the call asked for; digits <= 0 shows an empty string.
  const std::string shown =
      hexText != nullptr ? std::string(hexText, strnlen(hexText, digits > 0 ? digits : 0)) : "null";
  const auto call = Sim().Begin(CallLine("asc_hex", shown, "*", digits));
  std::vector<std::uint8_t> code;
  // Needs no open reader or card; it only converts text. For example, "A1B2C3" with digits 6 gives
  // the bytes A1 B2 C3, while odd digits fail in ParseHex.
  if (call.fails || bytes == nullptr || digits <= 0 ||
      !guestcard::sim::ParseHex(hexText, digits, code))
    return kError;
  // Copies digits / 2 bytes, which the caller's buffer must hold.
  std::memcpy(bytes, code.data(), code.size());
  return 0;
}

SIM_EXPORT int csc_4442(int handle, int length, const unsigned char* code) {
  const auto call =
      Sim().Begin(CallLine("csc_4442", handle, length, Hex(code, length > 0 ? length : 0)));
  if (call.fails || !session.Valid(handle) || !call.cardThere || code == nullptr || length <= 0)
    return kError;
  // The code arrives as raw bytes and is compared with the first length bytes of the configured
  // code; a code longer than that counts as wrong and costs a try.
  session.pscPresented = Sim().CheckPsc(call, std::vector<std::uint8_t>(code, code + length));
  return session.pscPresented ? 0 : kError;
}

SIM_EXPORT int turn_off(int handle) {
  const auto call = Sim().Begin(CallLine("turn_off", handle));
  if (call.fails || !session.Valid(handle)) return kError;
  // Keeps the reader open but forgets the presented code, whereas ic_exit clears the whole
  // session.
  session.pscPresented = false;
  return 0;
}

SIM_SIGNATURE(auto_init, auto_init_t);
SIM_SIGNATURE(ic_exit, ic_exit_t);
SIM_SIGNATURE(get_status, get_status_t);
SIM_SIGNATURE(chk_4442, chk_4442_t);
SIM_SIGNATURE(srd_4442, srd_4442_t);
SIM_SIGNATURE(swr_4442, swr_4442_t);
SIM_SIGNATURE(asc_hex, asc_hex_t);
SIM_SIGNATURE(csc_4442, csc_4442_t);
SIM_SIGNATURE(turn_off, turn_off_t);
