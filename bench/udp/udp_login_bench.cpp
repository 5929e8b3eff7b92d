// Login requests from a second process on loopback against the server's request handling and
// against a plain POSIX echo, in one run: requests answered per second with a window of
// requests in flight, and lost replies at a steady rate.
//
//   udp_login_bench [seconds per measure, default 3] [steady rate per second, default 5000]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kRequest[] = "VoskCanLoginxxxx";

struct Server {
  pid_t pid = -1;
  int port = 0;
};

Server Start(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  Server s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(path.c_str(), path.c_str(), nullptr);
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

bool ReceiveOne(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[64];
  return recv(fd, buf, sizeof buf, 0) > 0;
}

// Keeps `window` requests in flight for the given time; answered requests per second.
double Throughput(int port, double seconds, int window) {
  int fd = Client(port);
  long answered = 0;
  int inFlight = 0;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    while (inFlight < window) {
      send(fd, kRequest, 16, 0);
      ++inFlight;
    }
    if (ReceiveOne(fd, 200)) {
      ++answered;
      --inFlight;
    } else {
      inFlight = 0;  // a lost reply: refill the window
    }
  }
  while (inFlight > 0 && ReceiveOne(fd, 50)) --inFlight;
  close(fd);
  return static_cast<double>(answered) / seconds;
}

// Sends at a steady rate, then counts the replies that never came.
long LostAtRate(int port, double seconds, int rate) {
  int fd = Client(port);
  long sent = 0, received = 0;
  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    auto due = start + std::chrono::duration<double>(static_cast<double>(sent) / rate);
    if (Clock::now() >= due) {
      send(fd, kRequest, 16, 0);
      ++sent;
    }
    while (ReceiveOne(fd, 0)) ++received;
  }
  while (received < sent && ReceiveOne(fd, 300)) ++received;
  close(fd);
  return sent - received;
}

std::string Beside(const char* argv0, const char* name) {
  char self[4096] = {0};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  int rate = argc > 2 ? std::atoi(argv[2]) : 5000;
  struct Result {
    const char* name;
    double perSecond;
    long lost;
  } results[2] = {{"udp_echo (C, POSIX)", 0, 0}, {"VoskServer request handling", 0, 0}};
  const char* binaries[2] = {"udp_echo", "udp_control_server"};
  for (int i = 0; i < 2; ++i) {
    Server s = Start(Beside(argv[0], binaries[i]));
    if (s.port == 0) {
      std::fprintf(stderr, "cannot start %s\n", binaries[i]);
      return 1;
    }
    Throughput(s.port, 0.5, 32);  // warm-up
    results[i].perSecond = Throughput(s.port, seconds, 32);
    results[i].lost = LostAtRate(s.port, seconds, rate);
    Stop(s);
  }
  for (const auto& r : results)
    std::printf("%-30s %10.0f requests/s answered   %ld lost of %.0f at %d/s\n", r.name,
                r.perSecond, r.lost, seconds * rate, rate);
  std::printf("ratio to the echo: %.2f\n", results[1].perSecond / results[0].perSecond);
  return 0;
}
