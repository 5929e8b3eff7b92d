// The exported functions: thin calls on the one library object, each behind a catch-all so
// that no C++ exception reaches the caller.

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
    return Library().Open(readerType, port, cardType);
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
