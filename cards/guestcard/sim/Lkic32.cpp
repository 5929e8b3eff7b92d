// Simulated Lkic32 driver (reader type 1): SLE4428 and SLE4442 contact cards.
#include <cstring>

#include "DriverExport.h"

using guestcard::sim::CallLine;
using guestcard::sim::Hex;

namespace {

// 256 bytes of card memory; the write switches count IC_Write calls only.
guestcard::sim::Simulator& Sim() {
  static guestcard::sim::Simulator simulator(256, "IC_Write");
  return simulator;
}

guestcard::sim::ReaderSession session;

constexpr int kError = -1;

// Shared by both password calls, with digits 4 or 6, so ParseHex reads two or three bytes. A null
// text is refused before CheckPsc and uses no try, while a short or non-hex text becomes an empty
// code that CheckPsc counts as wrong.
int CheckPass(const char* name, int handle, const char* text, std::size_t digits) {
  const auto call = Sim().Begin(CallLine(name, handle, text != nullptr ? text : "null"));
  if (call.fails || !session.Valid(handle) || !call.cardThere || text == nullptr) return kError;
  std::vector<std::uint8_t> code;
  if (!guestcard::sim::ParseHex(text, digits, code)) code.clear();
  session.pscPresented = Sim().CheckPsc(call, code);
  return session.pscPresented ? 0 : kError;
}

}  // namespace

SIM_EXPORT int IC_InitComm_Baud(int port, int baud) {
  const auto call = Sim().Begin(CallLine("IC_InitComm_Baud", port, baud));
  if (call.fails || port < 0) return kError;
  // Unlike the other contact drivers, the handle is the port number itself, so port 0 gives handle
  // 0.
  session = {true, port, false};
  return port;
}

SIM_EXPORT int IC_ExitComm(int handle) {
  const auto call = Sim().Begin(CallLine("IC_ExitComm", handle));
  if (call.fails || !session.Valid(handle)) return kError;
  session = {};
  return 0;
}

// A reader that is not ready answers 0xFFFF: negative only as the 16-bit number it is meant as.
SIM_EXPORT int IC_Status(int handle) {
  const auto call = Sim().Begin(CallLine("IC_Status", handle));
  // Every failure, including a bad handle or a failing call, gives this same value rather than
  // kError.
  if (call.fails || !session.Valid(handle) || !call.settings.ready) return 0xFFFF;
  return 0;
}

SIM_EXPORT int IC_InitType(int handle, int cardType) {
  const auto call = Sim().Begin(CallLine("IC_InitType", handle, cardType));
  if (call.fails || !session.Valid(handle) || !call.cardThere) return kError;
  // In this driver, choosing the card type is what drops a presented code.
  session.pscPresented = false;
  return 0;
}

// Only checks the reader and the card; the presented code survives IC_Down.
SIM_EXPORT int IC_Down(int handle) {
  const auto call = Sim().Begin(CallLine("IC_Down", handle));
  if (call.fails || !session.Valid(handle) || !call.cardThere) return kError;
  return 0;
}

SIM_EXPORT int IC_Read(int handle, int offset, int length, unsigned char* buffer) {
  const auto call = Sim().Begin(CallLine("IC_Read", handle, offset, length, "*"));
  return guestcard::sim::ReadContactCard(Sim(), call, session, handle, offset, length, buffer);
}

SIM_EXPORT int IC_Write(int handle, int offset, int length, const unsigned char* bytes) {
  const auto call = Sim().Begin(
      CallLine("IC_Write", handle, offset, length, Hex(bytes, length > 0 ? length : 0)));
  return guestcard::sim::WriteContactCard(Sim(), call, session, handle, offset, length, bytes);
}

// SLE4428 cards check two bytes of the code, SLE4442 cards three.
SIM_EXPORT int IC_CheckPass_SLE4428hex(int handle, const char* hexText) {
  return CheckPass("IC_CheckPass_SLE4428hex", handle, hexText, 4);
}

SIM_EXPORT int IC_CheckPass_SLE4442hex(int handle, const char* hexText) {
  return CheckPass("IC_CheckPass_SLE4442hex", handle, hexText, 6);
}

// Both password functions share the one type IC_CheckPass_t.
SIM_SIGNATURE(IC_InitComm_Baud, IC_InitComm_Baud_t);
SIM_SIGNATURE(IC_ExitComm, IC_ExitComm_t);
SIM_SIGNATURE(IC_Status, IC_Status_t);
SIM_SIGNATURE(IC_InitType, IC_InitType_t);
SIM_SIGNATURE(IC_Down, IC_Down_t);
SIM_SIGNATURE(IC_Read, IC_Read_t);
SIM_SIGNATURE(IC_Write, IC_Write_t);
SIM_SIGNATURE(IC_CheckPass_SLE4428hex, IC_CheckPass_t);
SIM_SIGNATURE(IC_CheckPass_SLE4442hex, IC_CheckPass_t);
