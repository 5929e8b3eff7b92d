// One selling station in a process of its own, as each of the hotel's programs is: connects
// the card database, opens the simulated reader and debits the card once, then prints the
// result. Arguments: card id, amount in yuan. The simulator's folder, the drivers' folder and
// the data-link file come from the environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GuestCard.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (SConnectDB() != 1 || OPenSCard(GC_READER_HNIC32, 1, GC_CARD_SLE4442) != GC_DONE) return 1;
  CardRequest request{};
  std::strncpy(request.CardID, argv[1], sizeof request.CardID - 1);
  std::strcpy(request.UserKey, "1A2B3C");
  request.Amount = std::atof(argv[2]);
  request.Station = -1;
  std::printf("%d\n", SGuestCost(request));
  CloseSCard();
  return 0;
}
