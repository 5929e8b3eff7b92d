// Times IcLock32's and MifareLib's commands over pseudo-terminals against the simulated
// readers (cardsim): per command the wall time, the protocol's own waits in it, and the
// library's own work (the CPU time of the calling thread).
//
//   cardserial_bench <cardsim> [rounds]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "IcLock32.h"
#include "MifareLib.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Command {
  const char* name;
  double protocolMs;  // the waits the protocol puts into the command
  std::function<int(char*)> call;
};

pid_t StartSim(const char* cardsim, const char* protocol, const std::string& link,
               const std::string& card) {
  // The child would write the lines still buffered here a second time (stdout into a file is
  // fully buffered): they go out now, once.
  std::fflush(nullptr);
  const pid_t sim = fork();
  if (sim == 0) {
    freopen("/dev/null", "w", stdout);  // it names its terminal there
    execl(cardsim, cardsim, ("--protocol=" + std::string(protocol)).c_str(),
          ("--link=" + link).c_str(), ("--card=" + card).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 300 && !std::filesystem::is_symlink(link); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return sim;
}

void StopSim(pid_t sim) {
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
}

void Run(const std::vector<Command>& commands, int rounds) {
  for (const auto& c : commands) {
    double wall = 0, cpu = 0;
    for (int r = 0; r < rounds; ++r) {
      char buffer[80];
      const double cpu0 = ThreadCpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      const int result = c.call(buffer);
      wall +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      cpu += ThreadCpuMs() - cpu0;
      if (result != 0) std::fprintf(stderr, "%s: result %d\n", c.name, result);
    }
    wall /= rounds;
    cpu /= rounds;
    std::printf("%-16s %10.2f %14.2f %12.2f %14.3f\n", c.name, wall, c.protocolMs,
                wall - c.protocolMs, cpu);
  }
}

std::uint8_t* Bytes(char* buffer) {
  return reinterpret_cast<std::uint8_t*>(buffer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cardserial_bench <cardsim> [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  char folder[] = "/tmp/cardserial-bench-XXXXXX";
  const std::string dir = mkdtemp(folder);
  std::printf("%-16s %10s %14s %12s %14s\n", "command", "wall ms", "protocol ms", "rest ms",
              "library cpu ms");

  // IcLock32: every command waits 100 ms after sending and 100 ms before reading the reply.
  const pid_t ic = StartSim(argv[1], "iclock", dir + "/ic", dir + "/ic.card");
  if (ic_init((dir + "/ic").c_str()) != 0) {
    std::fprintf(stderr, "no IC card reader\n");
    return 1;
  }
  static const std::string kLock = "000102030405060708090A0B0C0D0E0F101112131415161718";
  Run({{"power_on", 200, [](char*) { return power_on(); }},
       {"chk_card", 200, [](char*) { return chk_card(); }},
       {"getic_ver", 200, [](char* b) { return getic_ver(b); }},
       {"rd_card 32", 200, [](char* b) { return rd_card(4, 0, 32, b); }},
       {"wr_card 32", 200,
        [](char* b) {
          for (int i = 0; i < 64; ++i) b[i] = "0123456789ABCDEF"[i % 16];
          return wr_card(4, 0, 32, b);
        }},
       {"wr_lock", 200,
        [](char* b) {
          kLock.copy(b, 50);
          return wr_lock(7, b);
        }},
       {"rd_lock", 200, [](char* b) { return rd_lock(7, b); }}},
      rounds);
  ic_exit();
  StopSim(ic);

  // MifareLib finds its reader on COM1 (<folder>/com0); it waits a fixed time after sending.
  setenv("VOSK_SERIAL_PORTS", (dir + "/com%d").c_str(), 1);
  const pid_t mifare = StartSim(argv[1], "mifare", dir + "/com0", dir + "/mifare.card");
  if (mf_Connect() != 0) {
    std::fprintf(stderr, "no Mifare reader\n");
    return 1;
  }
  static const std::uint8_t kBlock[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Run({{"mf_ReadSnr", 4, [](char* b) { return mf_ReadSnr(Bytes(b), nullptr); }},
       {"mf_ReadRfid", 100, [](char* b) { return mf_ReadRfid(Bytes(b), nullptr); }},
       {"mf_LoadKey", 4, [](char*) { return mf_LoadKey(1, 0, "FFFFFFFFFFFF"); }},
       {"mf_ReadBlock", 4, [](char* b) { return mf_ReadBlock(1, 1, Bytes(b)); }},
       {"mf_WriteBlock", 8, [](char*) { return mf_WriteBlock(1, 1, kBlock); }},
       {"mf_Halt", 2, [](char*) { return mf_Halt(); }},
       {"mf_Beep", 2, [](char*) { return mf_Beep(0); }}},
      rounds);
  mf_Disconnect();
  StopSim(mifare);
  std::filesystem::remove_all(dir);
  return 0;
}
