#pragma once

#include <type_traits>

#include "DriverApi.h"
#include "Simulator.h"

// The vendor functions are the only names a simulated driver exports (the libraries build with
// hidden visibility).
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

// Pins an exported function to the signature the card object calls it with.
#define SIM_SIGNATURE(name, type) static_assert(std::is_same_v<decltype(name), type>)

namespace guestcard::sim {

// What one simulated reader keeps between calls of one process.
struct ReaderSession {
  bool open = false;
  int handle = -1;
  bool pscPresented = false;  // writes need the security code since the card was powered on

  bool Valid(int h) const { return open && h == handle; }
};

constexpr int kDriverError = -1;

// Reading and writing a contact card go the same way on the three contact readers.
inline int ReadContactCard(const Simulator& sim, const Simulator::Call& call,
                           const ReaderSession& session, int handle, int offset, int length,
                           unsigned char* buffer) {
  if (call.fails || !session.Valid(handle) || !call.cardThere || offset < 0 || length < 0)
    return kDriverError;
  return sim.ReadMemory(offset, length, buffer) ? 0 : kDriverError;
}

inline int WriteContactCard(const Simulator& sim, const Simulator::Call& call,
                            const ReaderSession& session, int handle, int offset, int length,
                            const unsigned char* bytes) {
  if (call.fails || !session.Valid(handle) || !call.cardThere ||
      (call.settings.writeNeedsPsc && !session.pscPresented) || offset < 0 || length < 0)
    return kDriverError;
  return sim.WriteMemory(call, offset, bytes, length) ? 0 : kDriverError;
}

}  // namespace guestcard::sim
