/* A client in C that loads libGuestCard.so at run time and reads and debits a simulated card
 * without a card database: GuestCardDlopenFromC. Arguments: the library's path. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "GuestCard.h"

/* Signatures of the exported C calls; each dlsym result is cast to one of these before it is
   called. */
typedef int32_t (*OpenFn)(int32_t, int32_t, int32_t);
typedef int32_t (*GroupFn)(int32_t, const char*);
typedef int32_t (*ReadFn)(uint8_t*);
typedef int32_t (*CostFn)(CardRequest);
typedef int32_t (*VoidFn)(void);

/* Names a missing symbol on stderr and returns NULL so the caller can give up. */
static void* Need(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) fprintf(stderr, "missing %s\n", name);
  return symbol;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  OpenFn open = (OpenFn)Need(library, "OPenSCard");
  GroupFn group = (GroupFn)Need(library, "SetGroupIDPW");
  ReadFn read = (ReadFn)Need(library, "SReadGuestInfo");
  CostFn cost = (CostFn)Need(library, "SGuestCost");
  VoidFn close = (VoidFn)Need(library, "CloseSCard");
  /* These three exports are only checked to exist, never called. */
  if (!open || !group || !read || !cost || !close || !Need(library, "SConnectDB") ||
      !Need(library, "SFillMoney") || !Need(library, "SChangeUserKey"))
    return 1;
  /* Looks up a mangled C++ name. Finding it means internal C++ symbols are visible, which this
     client counts as a failure. */
  if (dlsym(library, "_ZN9guestcard5TCard4OpenEiii") != NULL) {
    fprintf(stderr, "the library exports its C++ insides\n");
    return 1;
  }

  char password[12] = "pw123";
  int failures = 0;
  failures += group(7, password) != GC_DONE;
  failures += open(GC_READER_HNIC32, 1, GC_CARD_SLE4442) != GC_DONE;
  uint8_t record[256];
  /* With no database the read still fills the record. The id at offset 34 is compared with its
     terminating zero, six bytes. */
  failures += read(record) != GC_NO_DATABASE;
  failures += memcmp(record + 34, "C0001", 6) != 0;

  CardRequest request;
  memset(&request, 0, sizeof request);
  strcpy(request.CardID, "C0001");
  strcpy(request.UserKey, "6B7871");
  request.Amount = 2.5;
  request.Station = -1;
  failures += cost(request) != GC_COST_NOT_POSTED;
  double balance;
  failures += read(record) != GC_NO_DATABASE;
  /* The balance is copied out of the record at offset 67 by memcpy, because that offset is not
     aligned for a double. */
  memcpy(&balance, record + 67, sizeof balance);
  failures += balance != 7.5;
  /* A negative amount must be refused as a bad request. */
  request.Amount = -1;
  failures += cost(request) != GC_BAD_REQUEST;
  /* Each failed comparison adds 1 to failures, so the message gives how many checks failed. */
  failures += close() != 0;
  dlclose(library);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
