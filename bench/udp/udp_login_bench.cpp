// Login requests from a second process on loopback against VoskServer's gate and against a
// plain POSIX echo: requests answered per second with 1, 32 and 128 requests in flight, the
// system calls each server makes per request with one in flight, and lost replies at a steady
// rate. The servers take turns, round after round, so that a busy machine slows them alike;
// each figure is given as the minimum and the median of the rounds.
//
//   udp_login_bench [seconds per measure, default 2] [rounds, default 3]
//                   [requests in flight, default 1,32,128] [steady rate per second, default 5000]
//
// With VOSK_SERVER_PORT set, the VoskServer program already running on that port of this
// machine is measured as well (bench/udp/run starts one against a demo hotel), and with
// VOSK_SERVER_PID its system calls too. The system calls are counted by strace, attached to
// each server only while one request at a time goes to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kRequest[] = "VoskCanLoginxxxx";
constexpr int kBatch = 64;

struct Server {
  pid_t pid = -1;
  int port = 0;
};

Server Start(const std::string& path, const char* arg) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  Server s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(path.c_str(), path.c_str(), arg, nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = {0};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  s.port = n > 0 ? std::atoi(buf) : 0;
  return s;
}

void Stop(const Server& s) {
  if (s.pid > 0) {
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
  }
}

int Client(int port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

// Up to kBatch requests or replies per system call, so that the client is never the limit.
struct Batch {
  char replies[kBatch][64];
  iovec sendIov[kBatch], recvIov[kBatch];
  mmsghdr sends[kBatch], recvs[kBatch];
  Batch() {
    for (int i = 0; i < kBatch; ++i) {
      sendIov[i] = {const_cast<char*>(kRequest), 16};
      recvIov[i] = {replies[i], sizeof replies[i]};
      sends[i] = {};
      sends[i].msg_hdr.msg_iov = &sendIov[i];
      sends[i].msg_hdr.msg_iovlen = 1;
      recvs[i] = {};
      recvs[i].msg_hdr.msg_iov = &recvIov[i];
      recvs[i].msg_hdr.msg_iovlen = 1;
    }
  }
  int Send(int fd, int count) {
    int n = sendmmsg(fd, sends, static_cast<unsigned>(std::min(count, kBatch)), 0);
    return std::max(n, 0);
  }
  // Waits up to timeoutMs for replies; how many came.
  int Receive(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 0;
    int n = recvmmsg(fd, recvs, kBatch, MSG_DONTWAIT, nullptr);
    return std::max(n, 0);
  }
};

// Keeps `window` requests in flight for the given time; answered requests per second.
double Throughput(int port, double seconds, int window) {
  int fd = Client(port);
  Batch batch;
  long answered = 0;
  int inFlight = 0;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    while (inFlight < window) inFlight += batch.Send(fd, window - inFlight);
    if (int got = batch.Receive(fd, 200)) {
      answered += got;
      inFlight -= got;
    } else {
      inFlight = 0;  // lost replies: refill the window
    }
  }
  while (inFlight > 0)
    if (int got = batch.Receive(fd, 50))
      inFlight -= got;
    else
      break;
  close(fd);
  return static_cast<double>(answered) / seconds;
}

// Sends at a steady rate, then counts the replies that never came.
long LostAtRate(int port, double seconds, int rate) {
  int fd = Client(port);
  Batch batch;
  long sent = 0, received = 0;
  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    auto due = start + std::chrono::duration<double>(static_cast<double>(sent) / rate);
    if (Clock::now() >= due) sent += batch.Send(fd, 1);
    received += batch.Receive(fd, 0);
  }
  while (received < sent)
    if (int got = batch.Receive(fd, 300))
      received += got;
    else
      break;
  close(fd);
  return sent - received;
}

std::string Beside(const char* argv0, const char* name) {
  char self[4096] = {0};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Whether a tracer holds the process.
bool Traced(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

struct Syscalls {
  double all = -1;     // every system call of the server's threads, per request
  double socket = -1;  // its receives and sends
  std::string detail;  // the calls and their counts, as strace names them
};

// Sends `requests` requests one at a time while strace counts the server's system calls.
Syscalls CountSyscalls(pid_t pid, int port, int requests) {
  Syscalls result;
  if (pid <= 0) return result;
  char path[] = "/tmp/udp_login_bench.XXXXXX";
  int file = mkstemp(path);
  if (file < 0) return result;
  close(file);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const std::string target = std::to_string(pid);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("strace", "strace", "-c", "-f", "-o", path, "-p", target.c_str(), nullptr);
    _exit(127);
  }
  const auto attachBy = Clock::now() + std::chrono::seconds(5);
  while (!Traced(pid) && Clock::now() < attachBy) {
    if (waitpid(tracer, nullptr, WNOHANG) == tracer) {
      unlink(path);
      return result;  // no strace, or not allowed to trace
    }
    usleep(10'000);
  }
  usleep(100'000);  // every thread attached
  int fd = Client(port);
  Batch batch;
  long answered = 0;
  for (int i = 0; i < requests; ++i) {
    batch.Send(fd, 1);
    answered += batch.Receive(fd, 200);
  }
  close(fd);
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  std::ifstream report(path);
  long all = 0, socket = 0;
  for (std::string line; std::getline(report, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // "% time, seconds, usecs/call, calls, [errors], syscall"
    if (w.size() < 5 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
    const long calls = std::atol(w[3].c_str());
    const std::string& name = w.back();
    if (name == "total") {
      all = calls;
      continue;
    }
    if (name.rfind("recv", 0) == 0 || name.rfind("send", 0) == 0) socket += calls;
    result.detail += (result.detail.empty() ? "" : ", ") + name + " " + w[3];
  }
  unlink(path);
  if (answered > 0 && all > 0) {
    result.all = static_cast<double>(all) / answered;
    result.socket = static_cast<double>(socket) / answered;
  }
  return result;
}

std::vector<int> Windows(const char* list) {
  std::vector<int> windows;
  for (const char* p = list; *p;) {
    windows.push_back(std::max(1, std::atoi(p)));
    p = std::strchr(p, ',');
    if (!p) break;
    ++p;
  }
  return windows;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<int> windows = Windows(argc > 3 ? argv[3] : "1,32,128");
  int rate = argc > 4 ? std::atoi(argv[4]) : 5000;
  constexpr int kCountedRequests = 5'000;
  struct Subject {
    const char* name;
    const char* binary;
    const char* arg;
    std::vector<std::vector<double>> perSecond;  // per window, per round
    long lost = 0;
    Syscalls syscalls;
  } subjects[] = {
      {"udp_echo (C, POSIX)", "udp_echo", nullptr, {}, 0, {}},
      {"VoskServer gate", "udp_control_server", nullptr, {}, 0, {}},
      {"VoskServer gate, in waits", "udp_control_server", "waiting", {}, 0, {}},
  };
  std::vector<Subject> measured(std::begin(subjects), std::end(subjects));
  const char* running = std::getenv("VOSK_SERVER_PORT");
  const char* runningPid = std::getenv("VOSK_SERVER_PID");
  if (running && std::atoi(running) > 0)
    measured.push_back({"VoskServer program", nullptr, nullptr, {}, 0, {}});
  for (auto& s : measured) s.perSecond.resize(windows.size());
  for (int round = 0; round < rounds; ++round) {
    for (auto& s : measured) {
      // The running program is measured where it is; the others are started for the measure.
      Server server = s.binary ? Start(Beside(argv[0], s.binary), s.arg)
                               : Server{-1, std::atoi(running)};
      if (server.port == 0) {
        std::fprintf(stderr, "cannot start %s\n", s.name);
        return 1;
      }
      for (std::size_t w = 0; w < windows.size(); ++w) {
        Throughput(server.port, 0.3, windows[w]);  // warm-up
        s.perSecond[w].push_back(Throughput(server.port, seconds, windows[w]));
      }
      if (round == 0) {
        s.lost = LostAtRate(server.port, seconds, rate);
        const pid_t pid = s.binary ? server.pid : (runningPid ? std::atoi(runningPid) : -1);
        s.syscalls = CountSyscalls(pid, server.port, kCountedRequests);
      }
      Stop(server);
    }
  }
  std::printf("requests answered per second, minimum and median of %d rounds of %.1f s\n", rounds,
              seconds);
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const double echo = Median(measured[0].perSecond[w]);
    const double echoMin = Min(measured[0].perSecond[w]);
    std::printf("%d in flight\n", windows[w]);
    for (const auto& s : measured)
      std::printf("  %-28s min %8.0f  median %8.0f   (%.2f x the echo's median, %.2f x its min)\n",
                  s.name, Min(s.perSecond[w]), Median(s.perSecond[w]),
                  Median(s.perSecond[w]) / echo, Min(s.perSecond[w]) / echoMin);
  }
  std::printf("system calls per request with 1 in flight (%d requests, strace -c -f)\n",
              kCountedRequests);
  for (const auto& s : measured) {
    if (s.syscalls.all < 0)
      std::printf("  %-28s not counted (strace missing or not allowed)\n", s.name);
    else
      std::printf("  %-28s %.2f, of them receives and sends %.2f   [%s]\n", s.name, s.syscalls.all,
                  s.syscalls.socket, s.syscalls.detail.c_str());
  }
  std::printf("replies lost at a steady %d requests/s for %.1f s\n", rate, seconds);
  for (const auto& s : measured)
    std::printf("  %-28s %ld of %.0f\n", s.name, s.lost, seconds * rate);
  return 0;
}
