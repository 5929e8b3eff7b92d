// cardsim: a simulated card reader on the far side of a pseudo-terminal, for the tests, the
// benchmark and trying the reader libraries without a reader. See README.md.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

volatile sig_atomic_t gStop = 0;
void OnSignal(int) {
  gStop = 1;
}

std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

Bytes FromHex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The switches: from the command line, then from the control file, read again before every
// reply so that a test can change the reader's behaviour between two commands.
struct Options {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback = "") const {
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  int Int(const std::string& key, int fallback = 0) const {
    const std::string v = Get(key);
    return v.empty() ? fallback : std::atoi(v.c_str());
  }
  bool Has(const std::string& key) const { return !Get(key).empty(); }
};

Options ReadControl(const Options& base, const std::string& path) {
  Options options = base;
  if (path.empty()) return options;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    options.values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return options;
}

// Card memory in a file; bytes beyond its end read as zero.
struct Card {
  std::string path;
  Bytes Read(std::size_t offset, std::size_t count) const {
    std::ifstream in(path, std::ios::binary);
    Bytes all{std::istreambuf_iterator<char>(in), {}};
    Bytes out(count, 0);
    for (std::size_t i = 0; i < count && offset + i < all.size(); ++i) out[i] = all[offset + i];
    return out;
  }
  void Write(std::size_t offset, const Bytes& bytes) const {
    if (path.empty()) return;
    Bytes all;
    {
      std::ifstream in(path, std::ios::binary);
      all.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (all.size() < offset + bytes.size()) all.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<long>(offset));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(all.data()), static_cast<long>(all.size()));
  }
};

// ---- the IC card and lock card reader ----

struct IcState {
  Bytes code{0xFF, 0xFF, 0xFF};
};

// The length of the request at the start of `in`, 0 while incomplete.
std::size_t IcRequestSize(const Bytes& in) {
  if (in.size() < 2) return 0;
  const std::size_t size = 3 + in[1];
  return in.size() >= size ? size : 0;
}

Bytes IcReply(std::uint8_t type, std::uint8_t result, const Bytes& data) {
  Bytes reply;
  reply.reserve(7 + 2 * data.size());
  for (std::uint8_t b : {std::uint8_t{0xFF}, std::uint8_t{0x00}, std::uint8_t{0x00},
                         std::uint8_t{0xFF}, type, std::uint8_t{0x00}, result})
    reply.push_back(b);
  for (auto b : data) {
    if (b == 0xFF || b == 0xFE) {
      reply.push_back(0xFE);
      reply.push_back(b ^ 0xFE);
    } else {
      reply.push_back(b);
    }
  }
  return reply;
}

Bytes IcAnswer(const Bytes& request, const Options& o, const Card& card, IcState& state) {
  std::uint8_t check = request[1];
  for (std::size_t i = 3; i < request.size(); ++i) check ^= request[i];
  if (check == 0xFF)
    check = 0x00;
  else if (check == 0xFE)
    check = 0x01;
  const std::uint8_t status =
      static_cast<std::uint8_t>(std::strtoul(o.Get("status", "0").c_str(), nullptr, 16));
  if (request.size() < 4 || check != request[2]) return IcReply(0x01, 0xE1, {});
  const std::uint8_t cmd = request[3];
  const Bytes p(request.begin() + 4, request.end());
  const bool noCard = o.Has("no-card");
  auto memory = [&](std::size_t offsetAt) {
    const std::size_t offset = static_cast<std::size_t>(p[offsetAt] << 8 | p[offsetAt + 1]);
    return card.Read(offset, 32);
  };
  switch (cmd) {
    case 0x01:
    case 0x06:
      if (p.size() != 4) break;
      if (noCard) return IcReply(0x01, 0x01, {});
      return IcReply(0x21, status, memory(1));
    case 0x02:
    case 0x07: {
      if (p.size() < 4 || p.size() != 4u + p[3]) break;
      if (noCard) return IcReply(0x01, 0x01, {});
      const std::size_t offset = static_cast<std::size_t>(p[1] << 8 | p[2]);
      card.Write(offset, Bytes(p.begin() + 4, p.end()));
      if (o.Get("write-reply") == "status") return IcReply(0x01, status, {});
      return IcReply(0x21, status, memory(1));
    }
    case 0x03:
      if (p.size() != 3) break;
      return IcReply(0x01, status ? status : (p == state.code ? 0x00 : 0x02), {});
    case 0x04:
      if (p.size() != 3) break;
      state.code = p;
      return IcReply(0x04, status, state.code);
    case 0x05:
      return IcReply(0x04, status, state.code);
    case 0x0C:
      return IcReply(0x05, status, {0x01, 0x02, 0xFE, 0xFF});
    case 0x0B:
      return IcReply(0x01, noCard ? 0x01 : status, {});
    case 0x00:
    case 0x08:
    case 0x09:
    case 0x0A:
      return IcReply(0x01, status, {});
    default:
      break;
  }
  return IcReply(0x01, 0xE2, {});
}

// ---- the Mifare reader ----

std::size_t MfRequestSize(const Bytes& in) {
  if (in.size() < 6) return 0;
  const std::size_t size = 8 + in[5];
  return in.size() >= size ? size : 0;
}

Bytes MfReply(std::uint8_t status, const Bytes& data, bool badCheck) {
  Bytes reply;
  reply.reserve(8 + data.size());
  for (std::uint8_t b : {std::uint8_t{0xE7}, std::uint8_t{0x01}, status, std::uint8_t{0x00},
                         std::uint8_t{0x00}, static_cast<std::uint8_t>(data.size())})
    reply.push_back(b);
  for (auto b : data) reply.push_back(b);
  std::uint8_t check = 0;
  for (auto b : reply) check ^= b;
  reply.push_back(badCheck ? static_cast<std::uint8_t>(check ^ 0x55) : check);
  reply.push_back(0xE8);
  return reply;
}

Bytes MfAnswer(const Bytes& request, const Options& o, const Card& card) {
  const bool bad = o.Has("bad-check");
  std::uint8_t check = 0;
  for (std::size_t i = 0; i + 2 < request.size(); ++i) check ^= request[i];
  if (check != request[request.size() - 2] || request.back() != 0xE8) return MfReply(0xD1, {}, bad);
  if (o.Has("status"))
    return MfReply(static_cast<std::uint8_t>(std::strtoul(o.Get("status").c_str(), nullptr, 16)),
                   {}, bad);
  const bool noCard = o.Has("no-card");
  const std::uint8_t cls = request[2], p1 = request[3], p2 = request[4];
  const Bytes data(request.begin() + 6, request.end() - 2);
  if (cls == 0xC1 && (p1 == 0x08 || p1 == 0x0A)) {
    if (noCard) return MfReply(0xB1, {}, bad);
    Bytes serial =
        FromHex(o.Get(p1 == 0x08 ? "serial" : "rfid", p1 == 0x08 ? "11223344" : "0A0B0C0D"));
    serial.push_back(p1 == 0x08 ? 0x08 : 0x02);
    return MfReply(0xBA, serial, bad);
  }
  if (cls == 0xC1) return MfReply(noCard && p1 == 0x05 ? 0xB1 : 0xD0, {}, bad);
  if (cls == 0xC2) {
    if (noCard) return MfReply(0xB9, {}, bad);
    return MfReply(0xC7, card.Read(((p1 & 15) * 4 + (p2 & 3)) * 16u, 16), bad);
  }
  if (cls == 0xC3) {
    if (noCard) return MfReply(0xB9, {}, bad);
    if (data.size() != 16) return MfReply(0xD1, {}, bad);
    card.Write(((p1 & 15) * 4 + (p2 & 3)) * 16u, data);
    return MfReply(0xD0, {}, bad);
  }
  if (cls == 0xC9) return MfReply(0xD0, {}, bad);
  return MfReply(0xD1, {}, bad);
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The reply to a request that came in at `arrived`; a slow reader's delay counts from then, so
// that the simulator's own work (its log, control and card files) is part of it.
void Send(int fd, Bytes reply, const Options& o, std::chrono::steady_clock::time_point arrived) {
  if (o.Has("silent")) return;
  if (o.Has("reply")) reply = FromHex(o.Get("reply"));
  const int truncate = o.Int("truncate");
  reply.resize(truncate >= static_cast<int>(reply.size()) ? 0 : reply.size() - truncate);
  Bytes noise;
  for (int i = 0; i < o.Int("noise"); ++i)
    noise.push_back(static_cast<std::uint8_t>(0x30 + i % 64));
  reply.insert(reply.begin(), noise.begin(), noise.end());
  if (o.Int("delay") > 0)
    std::this_thread::sleep_until(arrived + std::chrono::milliseconds(o.Int("delay")));
  const int split = o.Int("split");
  const std::size_t first = split > 0 ? reply.size() / 2 : reply.size();
  WriteAll(fd, reply.data(), first);
  if (split > 0) {
    usleep(static_cast<useconds_t>(split) * 1000);
    WriteAll(fd, reply.data() + first, reply.size() - first);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: cardsim --protocol iclock|mifare --link PATH [--card FILE]\n"
               "               [--control FILE] [--log FILE] [--KEY=VALUE ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options base;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) return Usage();
    arg.erase(0, 2);
    const auto eq = arg.find('=');
    if (eq != std::string::npos)
      base.values[arg.substr(0, eq)] = arg.substr(eq + 1);
    else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
      base.values[arg] = argv[++i];
    else
      base.values[arg] = "1";
  }
  const std::string protocol = base.Get("protocol"), link = base.Get("link");
  if ((protocol != "iclock" && protocol != "mifare") || link.empty()) return Usage();
  const Card card{base.Get("card")};
  const std::string control = base.Get("control"), log = base.Get("log"),
                    answered = base.Get("answered");

  // A reader is a device with a processor of its own: it answers within the protocol's time
  // however busy the computer is. The simulator shares the computer's processors with
  // everything else, so it takes a real-time priority where it may; elsewhere it runs as an
  // ordinary process, which a busy machine can hold back past the protocol's 100 ms. Before
  // the link appears: the link tells the tests that the reader is ready.
  sched_param priority{};
  priority.sched_priority = 1;
  sched_setscheduler(0, SCHED_FIFO, &priority);

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const char* slaveName = ptsname(master);
  // Our own hold on the far end: the line stays up while the library closes and reopens it,
  // and it is raw (no echo) before anyone can open it.
  const int hold = open(slaveName, O_RDWR | O_NOCTTY);
  termios tio{};
  if (hold < 0 || tcgetattr(hold, &tio) != 0) return 1;
  cfmakeraw(&tio);
  tcsetattr(hold, TCSANOW, &tio);
  unlink(link.c_str());
  if (symlink(slaveName, link.c_str()) != 0) return 1;
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  std::printf("%s\n", slaveName);
  std::fflush(stdout);

  IcState ic;
  Bytes in;
  const bool isIc = protocol == "iclock";
  const std::uint8_t start = isIc ? 0xFF : 0xE7;
  while (!gStop) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    std::uint8_t chunk[512];
    const ssize_t n = read(master, chunk, sizeof chunk);
    const auto arrived = std::chrono::steady_clock::now();
    if (n <= 0) {
      usleep(1000);  // never a busy loop, least of all at a real-time priority
      continue;
    }
    in.insert(in.end(), chunk, chunk + n);
    for (;;) {
      while (!in.empty() && in[0] != start) in.erase(in.begin());
      const std::size_t size = isIc ? IcRequestSize(in) : MfRequestSize(in);
      if (size == 0) break;
      const Bytes request(in.begin(), in.begin() + static_cast<long>(size));
      in.erase(in.begin(), in.begin() + static_cast<long>(size));
      if (!log.empty()) std::ofstream(log, std::ios::app) << Hex(request) << "\n";
      const Options o = ReadControl(base, control);
      Send(master, isIc ? IcAnswer(request, o, card, ic) : MfAnswer(request, o, card), o, arrived);
      if (!answered.empty()) std::ofstream(answered, std::ios::app) << "\n";
    }
  }
  unlink(link.c_str());
  return 0;
}
