// Simulated hnic32 driver (reader type 3): SLE4442 and SLE4428 contact cards.
#include "DriverExport.h"

using guestcard::sim::CallLine;
using guestcard::sim::Hex;

namespace {

// One simulator per library, created on the first call with 256 bytes of card memory; its write
// switches count icc_write calls only.
guestcard::sim::Simulator& Sim() {
  static guestcard::sim::Simulator simulator(256, "icc_write");
  return simulator;
}

// This process's session: com_open fills it, com_close clears it, and every other call checks its
// handle against it.
guestcard::sim::ReaderSession session;

// com_open hands out this value whatever the port, so a caller's handle is valid only when it
// equals this and the reader is open.
constexpr int kHandle = 5;
constexpr int kError = -1;

// The calls that only need an open reader and a card.
int CardCall(const char* name, int handle, bool resetsPsc) {
  // Begin logs the call before any check, so calls that are then refused still count toward the
  // fail and removal switches.
  const auto call = Sim().Begin(CallLine(name, handle));
  if (call.fails || !session.Valid(handle) || !call.cardThere) return kError;
  // Powering the card on or off drops a presented code, so a write after either needs icc_password
  // again.
  if (resetsPsc) session.pscPresented = false;
  return 0;
}

}  // namespace

SIM_EXPORT int com_open(int port) {
  const auto call = Sim().Begin(CallLine("com_open", port));
  if (call.fails || port < 0) return kError;
  // Reopening replaces the whole session, which also drops a presented code.
  session = {true, kHandle, false};
  return kHandle;
}

SIM_EXPORT int com_test(int handle) {
  const auto call = Sim().Begin(CallLine("com_test", handle));
  return call.fails || !session.Valid(handle) || !call.settings.ready ? kError : 0;
}

SIM_EXPORT int com_close(int handle) {
  const auto call = Sim().Begin(CallLine("com_close", handle));
  if (call.fails || !session.Valid(handle)) return kError;
  session = {};
  return 0;
}

SIM_EXPORT int icc_type_set(int handle, int cardType) {
  const auto call = Sim().Begin(CallLine("icc_type_set", handle, cardType));
  return call.fails || !session.Valid(handle) ? kError : 0;
}

SIM_EXPORT int icc_power_on(int handle) {
  return CardCall("icc_power_on", handle, true);
}

SIM_EXPORT int icc_testcard(int handle) {
  return CardCall("icc_testcard", handle, false);
}

SIM_EXPORT int icc_power_off(int handle) {
  return CardCall("icc_power_off", handle, true);
}

SIM_EXPORT int icc_read(int handle, unsigned char* buffer, int offset, int length) {
  const auto call = Sim().Begin(CallLine("icc_read", handle, "*", offset, length));
  return guestcard::sim::ReadContactCard(Sim(), call, session, handle, offset, length, buffer);
}

SIM_EXPORT int icc_write(int handle, const unsigned char* bytes, int offset, int length) {
  const auto call = Sim().Begin(
      CallLine("icc_write", handle, Hex(bytes, length > 0 ? length : 0), offset, length));
  return guestcard::sim::WriteContactCard(Sim(), call, session, handle, offset, length, bytes);
}

// digits: how many hex digits of the text the card checks (6 for SLE4442, 4 for SLE4428).
SIM_EXPORT int icc_password(int handle, const char* hexText, int digits) {
  const auto call =
      Sim().Begin(CallLine("icc_password", handle, hexText != nullptr ? hexText : "null", digits));
  // Digit counts outside 1 to 12 are refused before the card is asked, so they use up no try.
  if (call.fails || !session.Valid(handle) || !call.cardThere || digits <= 0 || digits > 12)
    return kError;
  std::vector<std::uint8_t> code;
  // An odd or malformed code becomes empty, which CheckPsc counts as wrong, so it still costs a
  // try.
  if (!guestcard::sim::ParseHex(hexText, digits, code)) code.clear();
  // The result replaces the earlier state, so a failed presentation cancels an earlier success.
  session.pscPresented = Sim().CheckPsc(call, code);
  return session.pscPresented ? 0 : kError;
}

// Each check stops the build if the exported function no longer matches its type from DriverApi.h.
SIM_SIGNATURE(com_open, com_open_t);
SIM_SIGNATURE(com_test, com_test_t);
SIM_SIGNATURE(com_close, com_close_t);
SIM_SIGNATURE(icc_type_set, icc_type_set_t);
SIM_SIGNATURE(icc_power_on, icc_power_on_t);
SIM_SIGNATURE(icc_testcard, icc_testcard_t);
SIM_SIGNATURE(icc_power_off, icc_power_off_t);
SIM_SIGNATURE(icc_read, icc_read_t);
SIM_SIGNATURE(icc_write, icc_write_t);
SIM_SIGNATURE(icc_password, icc_password_t);
