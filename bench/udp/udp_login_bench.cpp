// Login requests from a second process on loopback against VoskServer's gate and against a
// plain POSIX echo: requests answered per second with many requests in flight, and lost
// replies at a steady rate. The servers take turns, round after round, so that a busy machine
// slows them alike; each figure is the median of the rounds.
//
//   udp_login_bench [seconds per measure, default 2] [rounds, default 3]
//                   [requests in flight, default 128] [steady rate per second, default 5000]
//
// With VOSK_SERVER_PORT set, the VoskServer program already running on that port of this
// machine is measured as well (bench/udp/run starts one against a demo hotel).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  int window = argc > 3 ? std::max(1, std::atoi(argv[3])) : 128;
  int rate = argc > 4 ? std::atoi(argv[4]) : 5000;
  struct Subject {
    const char* name;
    const char* binary;
    const char* arg;
    std::vector<double> perSecond;
    long lost = 0;
  } subjects[] = {
      {"udp_echo (C, POSIX)", "udp_echo", nullptr, {}},
      {"VoskServer gate", "udp_control_server", nullptr, {}},
      {"VoskServer gate, in waits", "udp_control_server", "waiting", {}},
  };
  std::vector<Subject> measured(std::begin(subjects), std::end(subjects));
  const char* running = std::getenv("VOSK_SERVER_PORT");
  if (running && std::atoi(running) > 0)
    measured.push_back({"VoskServer program", nullptr, nullptr, {}});
  for (int round = 0; round < rounds; ++round) {
    for (auto& s : measured) {
      // The running program is measured where it is; the others are started for the measure.
      Server server = s.binary ? Start(Beside(argv[0], s.binary), s.arg)
                               : Server{-1, std::atoi(running)};
      if (server.port == 0) {
        std::fprintf(stderr, "cannot start %s\n", s.name);
        return 1;
      }
      Throughput(server.port, 0.3, window);  // warm-up
      s.perSecond.push_back(Throughput(server.port, seconds, window));
      if (round == 0) s.lost = LostAtRate(server.port, seconds, rate);
      Stop(server);
    }
  }
  std::printf("%d requests in flight, median of %d rounds of %.1f s\n", window, rounds, seconds);
  const double echo = Median(measured[0].perSecond);
  for (const auto& s : measured)
    std::printf("%-28s %9.0f requests/s answered (%.2f x the echo)   %ld lost of %.0f at %d/s\n",
                s.name, Median(s.perSecond), Median(s.perSecond) / echo, s.lost, seconds * rate,
                rate);
  return 0;
}
