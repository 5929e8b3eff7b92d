// Times consumptions through the GuestCard library on a simulated card with a real card
// database, and where the time goes: the simulated reader's driver calls, DES, the card
// database. Run by bench/guestcard/run; not a test.
//
//   guestcard_bench <database> [count] [driver folder]

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FromProgramFolder.h"
#include "GuestCard.h"
#include "RestOfWhole.h"
#include "TCard.h"
#include "db/CardDb.h"
#include "db/Database.h"
#include "db/PendingWrites.h"
#include "image/CardImage.h"

namespace {

using namespace guestcard;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

GuestRecord BenchCard(const char* cardId, double balance) {
  GuestRecord r = DefaultGuestRecord(std::chrono::year_month_day{
      std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{14}});
  std::uint8_t* b = r.bytes.data();
  const std::uint8_t header[] = {0xA2, 0x13, 0x10, 0x91};
  std::memcpy(b, header, 4);
  PutU16(b, field::kGroupId, 7);
  std::memcpy(b + field::kMarker, kCardMarker.data(), kCardMarker.size());
  PutFieldText(b, field::kCardId, field::kCardIdWidth, cardId);
  r.SetBalance(balance);
  HexBytes("1A2B3C", b + field::kUserKey, field::kUserKeyWidth);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: guestcard_bench <database> [count] [driver folder]\n");
    return 2;
  }
  const std::string database = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const std::string drivers = argc > 3 ? argv[3] : GUESTCARD_BENCH_DRIVER_DIR;

  char folder[] = "/tmp/guestcard-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string dir = folder;
  setenv("GUESTCARD_SIM_DIR", dir.c_str(), 1);
  setenv("GUESTCARD_DRIVER_DIR", drivers.c_str(), 1);
  setenv("GUESTCARD_UDL", (dir + "/card.udl").c_str(), 1);
  if (chdir(dir.c_str()) != 0) return 1;
  std::ofstream(dir + "/card.udl") << "dbname=" << database << "\n";

  platform::Database admin("dbname=" + database);
  admin.Open();
  admin.Exec("INSERT INTO SysConfig (ID, I, S) VALUES (78, 7, NULL), (79, NULL, 'bench')");
  admin.Exec("INSERT INTO Card (CardID, Amount) VALUES ('B1', 100000), ('B2', 100000)");
  CardGroup group;
  group.Set(7, "bench");
  CardBytes image = *ImageFromRecord(BenchCard("B1", 100000), group.Key());
  std::ofstream(dir + "/card.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), image.size());

  // The whole consumption through the library.
  if (SConnectDB() != 1 || OPenSCard(GC_READER_HNIC32, 1, GC_CARD_SLE4442) != 0) {
    std::fprintf(stderr, "guestcard_bench: cannot connect or open the simulated reader\n");
    return 1;
  }
  CardRequest request{};
  std::strcpy(request.CardID, "B1");
  std::strcpy(request.UserKey, "1A2B3C");
  request.Amount = 0.01;
  request.Points = 1;
  request.Station = 3;
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (int result = SGuestCost(request); result != GC_DONE) {
      std::fprintf(stderr, "guestcard_bench: consumption %d gave %d\n", i, result);
      return 1;
    }
  }
  const double total = MsSince(start);
  CloseSCard();

  // The same driver calls as a consumption makes, alone.
  TCard card;
  card.Open(kReaderHnic32, 1, kCardSle4442);
  CardBytes back{};
  start = Clock::now();
  for (int i = 0; i < count; ++i) {
    card.ReaderReady();
    card.CardPresent();
    card.ReadRaw(back.data(), 0, 256);
    card.PresentPsc(CardKeySettings{}.PscText());
    card.WriteRaw(back.data() + 32, 32, 224);
    card.ReadRaw(back.data(), 0, 256);
    card.Finish();
  }
  const double driverCalls = MsSince(start);
  card.Close();

  // DES: the blocks deciphered on the read and the read-back, enciphered for the write.
  start = Clock::now();
  for (int i = 0; i < count; ++i) {
    GuestRecord r = RecordFromImage(back, group.Key(), kSle4442);
    RecordFromImage(back, group.Key(), kSle4442);
    back = *ImageFromRecord(r, group.Key());
  }
  const double des = MsSince(start);

  // The card database: every statement a consumption sends, in its order: the status check,
  // the card's records of earlier writes, the card's lock taken with the write's record, the
  // prepared posting, its commit (which takes the record away), the lock let go.
  CardDb cardDb(dir + "/card.udl");
  cardDb.Connect(group);
  CardPosting posting;
  posting.cardId = "B2";
  posting.amountFen = 1;
  posting.points = 1;
  const GuestRecord b2 = BenchCard("B2", 100000);
  const CardBytes b2Image = *ImageFromRecord(b2, group.Key());
  const PendingWrite record = MakePending(posting, b2Image, b2Image, b2, b2, group.Key());
  start = Clock::now();
  for (int i = 0; i < count; ++i) {
    cardDb.CheckStatus("B2");
    cardDb.PendingFor("B2");
    posting.pendingId = cardDb.LockAndAddPending(record).value_or(-1);
    cardDb.PrepareCost(posting);
    cardDb.CommitPosting();
    cardDb.UnlockCard();
  }
  const double db = MsSince(start);
  if (admin.Query("SELECT count(*) AS left FROM CardPending").Field(0, "left").Int() != 0) {
    std::fprintf(stderr, "guestcard_bench: the card database's part left records behind\n");
    return 1;
  }

  const double own = total - driverCalls;
  std::printf("consumptions:         %d in %.0f ms, %.0f per second\n", count, total,
              count / (total / 1000));
  std::printf("per consumption:      %.3f ms\n", total / count);
  std::printf("  driver calls:       %.3f ms (simulated reader: files and call log)\n",
              driverCalls / count);
  std::printf("  DES:                %.3f ms\n", des / count);
  std::printf("  card database:      %.3f ms\n", db / count);
  const guestcard_bench::RestOfWhole rest = guestcard_bench::Rest(total, driverCalls + des + db);
  std::printf("  rest of the library %.3f ms", rest.ms / count);
  if (rest.overrunMs > 0)
    std::printf(" (the parts timed alone took %.3f ms more than the whole)",
                rest.overrunMs / count);
  std::printf("\n");
  std::printf("library's own work:   %.3f ms per consumption (target under 2 ms)\n", own / count);
  std::filesystem::remove_all(dir);
  return 0;
}
