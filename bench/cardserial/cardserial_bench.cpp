// Times IcLock32's commands over a pseudo-terminal against the simulated reader (cardsim):
// per command the wall time, the protocol's own waits in it, and the library's own work (the
// CPU time of the calling thread).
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

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Command {
  const char* name;
  std::function<int(char*)> call;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cardserial_bench <cardsim> [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  char folder[] = "/tmp/cardserial-bench-XXXXXX";
  const std::string dir = mkdtemp(folder);
  const std::string link = dir + "/port";
  const pid_t sim = fork();
  if (sim == 0) {
    execl(argv[1], argv[1], "--protocol=iclock", ("--link=" + link).c_str(),
          ("--card=" + dir + "/card").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 300 && !std::filesystem::is_symlink(link); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ic_init(link.c_str()) != 0) {
    std::fprintf(stderr, "cannot open %s\n", link.c_str());
    return 1;
  }
  const std::string lock = "000102030405060708090A0B0C0D0E0F101112131415161718";
  const std::vector<Command> commands = {
      {"power_on", [](char*) { return power_on(); }},
      {"chk_card", [](char*) { return chk_card(); }},
      {"getic_ver", [](char* b) { return getic_ver(b); }},
      {"rd_card 32", [](char* b) { return rd_card(4, 0, 32, b); }},
      {"wr_card 32",
       [](char* b) {
         for (int i = 0; i < 64; ++i) b[i] = "0123456789ABCDEF"[i % 16];
         return wr_card(4, 0, 32, b);
       }},
      {"wr_lock",
       [&](char* b) {
         lock.copy(b, 50);
         return wr_lock(7, b);
       }},
      {"rd_lock", [](char* b) { return rd_lock(7, b); }},
  };
  // Every command waits 100 ms after sending and 100 ms before reading the reply.
  constexpr double kProtocolWaitMs = 200;
  std::printf("%-12s %10s %14s %12s %14s\n", "command", "wall ms", "protocol ms", "rest ms",
              "library cpu ms");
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
    std::printf("%-12s %10.2f %14.2f %12.2f %14.3f\n", c.name, wall, kProtocolWaitMs,
                wall - kProtocolWaitMs, cpu);
  }
  ic_exit();
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  std::filesystem::remove_all(dir);
  return 0;
}
