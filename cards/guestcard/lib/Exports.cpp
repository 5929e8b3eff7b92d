// The exported functions: thin calls on the one library object, each behind a catch-all so
// that no C++ exception reaches the caller.

#include <cstdint>
#include <cstdlib>
#include <new>

#include "GuestCard.h"
#include "GuestCardLibrary.h"

namespace {

// Created when the library is loaded, freed when it is unloaded.
guestcard::GuestCardLibrary& Library() {
  static guestcard::GuestCardLibrary library;
  return library;
}

template <class F>
std::int32_t Guarded(F&& call) noexcept {
  try {
    return call(Library());
  } catch (...) {
    try {
      Library().Abandon();
    } catch (...) {
    }
    return GC_INTERNAL_FAILURE;
  }
}

void CloseAtExit() {
  try {
    Library().Close();
  } catch (...) {
  }
}

// A program that ends without CloseSCard ends its static objects in the reverse order of their
// making: a driver's, made when its reader was first opened, would go before the library's,
// whose destructor closes the reader through that driver. An exit handler registered after the
// driver's first open runs before the driver's objects go, and closes the reader while they
// are still there; the library's destructor then finds it closed. Once per reader type: each
// driver is loaded once. When the library itself is unloaded, its handlers run first.
void CloseBeforeTheDriverEnds(int32_t readerType) {
  static std::uint32_t registered = 0;  // no destructor of its own to order
  const std::uint32_t bit = readerType >= 0 && readerType < 32 ? 1u << readerType : 0;
  if (bit != 0 && (registered & bit) == 0 && std::atexit(CloseAtExit) == 0) registered |= bit;
}

}  // namespace

extern "C" {

int32_t SConnectDB(void) {
  try {
    return Library().ConnectDb() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t OPenSCard(int32_t readerType, int32_t port, int32_t cardType) {
  try {
    const int32_t result = Library().Open(readerType, port, cardType);
    if (result == GC_DONE) CloseBeforeTheDriverEnds(readerType);
    return result;
  } catch (...) {
    return GC_OPEN_FAILED;
  }
}

int32_t CloseSCard(void) {
  return Guarded([](auto& lib) { return lib.Close(); });
}

int32_t SReadGuestInfo(uint8_t* guestRecord) {
  return Guarded([&](auto& lib) { return lib.ReadGuestInfo(guestRecord); });
}

int32_t SGuestCost(CardRequest request) {
  return Guarded([&](auto& lib) { return lib.Cost(request); });
}

int32_t SFillMoney(CardRequest request) {
  return Guarded([&](auto& lib) { return lib.Fill(request); });
}

int32_t SChangeUserKey(const char* oldKey, const char* newKey) {
  return Guarded([&](auto& lib) { return lib.ChangeUserKey(oldKey, newKey); });
}

int32_t SetGroupIDPW(int32_t groupId, const char* password) {
  return Guarded([&](auto& lib) { return lib.SetGroup(groupId, password); });
}

}  // extern "C"
