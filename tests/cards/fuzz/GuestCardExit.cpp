// A program that opens GuestCard's readers and ends without CloseSCard, as a caller that is
// closed or crashes does. Built with AddressSanitizer, with the simulated reader drivers built
// with it too: the library must not call a driver whose own objects have already gone.
//
//   guestcard_exit_asan readerType...   (each reader is opened in turn; the last stays open)
#include <cstdio>
#include <cstdlib>

#include "GuestCard.h"

namespace {

int CardTypeOf(int readerType) {
  switch (readerType) {
    case GC_READER_LKIC32:
      return GC_CARD_LK_SLE4442;
    case GC_READER_ICCRF:
      return GC_CARD_MIFARE;
    default:
      return GC_CARD_SLE4442;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 1; i < argc; ++i) {
    const int readerType = std::atoi(argv[i]);
    if (OPenSCard(readerType, 1, CardTypeOf(readerType)) != GC_DONE) {
      std::fprintf(stderr, "reader type %d did not open\n", readerType);
      return 1;
    }
  }
  return 0;  // no CloseSCard
}
