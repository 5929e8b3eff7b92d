// Feeds IcLock32 and MifareLib random and mutated replies over pseudo-terminals, a bounded
// number of commands in a bounded time each, and fails on anything written past an output or a
// result that no command can give. Built with AddressSanitizer, linking the libraries' sources;
// IcLock32's waits are divided so that thousands of commands fit in seconds (MifareLib's are
// short already). MifareLib writes its MifareLib.ini in the current folder.
//
//   cardserial_fuzz [commands] [seconds] [seed]
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "IcLock32.h"
#include "IcLock32Internal.h"
#include "MifareLib.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kCanary = 200;

struct Pty {
  int master = -1;
  std::string slave;
  int hold = -1;
};

Pty OpenPty() {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return {};
  pty.slave = ptsname(pty.master);
  pty.hold = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  tcgetattr(pty.hold, &tio);
  cfmakeraw(&tio);
  tcsetattr(pty.hold, TCSANOW, &tio);
  return pty;
}

// A well-formed reply of a random type, with data escaped, for mutating.
Bytes ValidReply(std::mt19937& rng) {
  static const std::uint8_t kTypes[] = {0x01, 0x21, 0x04, 0x05};
  const std::uint8_t type = kTypes[rng() % 4];
  const std::size_t size = type == 0x21 ? 32 : type == 0x04 ? 3 : type == 0x05 ? 4 : 0;
  Bytes reply{0xFF, 0x00, 0x00, 0xFF, type, 0x00, static_cast<std::uint8_t>(rng() % 3)};
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFE + rng() % 2 : rng());
    if (b >= 0xFE) {
      reply.push_back(0xFE);
      reply.push_back(b ^ 0xFE);
    } else {
      reply.push_back(b);
    }
  }
  return reply;
}

Bytes FuzzReply(std::mt19937& rng) {
  Bytes reply;
  switch (rng() % 4) {
    case 0:  // random bytes, sometimes far more than the reply buffer
      reply.resize(rng() % (rng() % 5 == 0 ? 400 : 60));
      for (auto& b : reply)
        b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFE + rng() % 2 : rng());
      break;
    case 1:  // a valid reply cut short
      reply = ValidReply(rng);
      reply.resize(rng() % (reply.size() + 1));
      break;
    default: {  // a valid reply with bytes changed, dropped or added
      reply = ValidReply(rng);
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !reply.empty(); ++e) {
        const std::size_t at = rng() % reply.size();
        switch (rng() % 3) {
          case 0:
            reply[at] = static_cast<std::uint8_t>(rng());
            break;
          case 1:
            reply.erase(reply.begin() + static_cast<long>(at));
            break;
          default:
            reply.insert(reply.begin() + static_cast<long>(at), 0xFE + rng() % 2);
        }
      }
    }
  }
  return reply;
}

void Drain(int fd) {
  std::uint8_t sink[512];
  while (read(fd, sink, sizeof sink) > 0) {
  }
}

// Calls a random command; the number of characters it may write into the buffer.
int Call(std::mt19937& rng, char* buffer, std::size_t& mayWrite) {
  const int cardtype = rng() % 8 == 0 ? static_cast<int>(rng()) : 4 + static_cast<int>(rng() % 4);
  const int offset = rng() % 8 == 0 ? static_cast<int>(rng()) : static_cast<int>(rng() % 300);
  const int length = static_cast<int>(rng() % 40);
  // Hex input: mostly valid digits, sometimes a bad one.
  for (int i = 0; i < 64; ++i)
    buffer[i] = "0123456789ABCDEFabcdefg"[rng() % (rng() % 10 ? 22 : 23)];
  switch (rng() % 15) {
    case 0:
      mayWrite = 0;
      return set_waittime(static_cast<int>(rng()));
    case 1:
      mayWrite = 64;
      return rd_card(cardtype, offset, length, buffer);
    case 2:
      mayWrite = 64;
      return wr_card(cardtype, offset, length, buffer);
    case 3:
      mayWrite = 0;
      return csc_4442(buffer);
    case 4:
      mayWrite = 6;
      return wsc_4442(buffer);
    case 5:
      mayWrite = 6;
      return rsc_4442(buffer);
    case 6:
      mayWrite = 64;
      return rd2_4442(cardtype, offset, length, buffer);
    case 7:
      mayWrite = 64;
      return wr2_4442(cardtype, offset, length, buffer);
    case 8:
      mayWrite = 0;
      return dv_beep(static_cast<int>(rng() % 3));
    case 9:
      mayWrite = 0;
      return power_on();
    case 10:
      mayWrite = 0;
      return power_off();
    case 11:
      mayWrite = 0;
      return chk_card();
    case 12:
      mayWrite = 8;
      return getic_ver(buffer);
    case 13:
      mayWrite = 50;
      return wr_lock(cardtype, buffer);
    default:
      mayWrite = 50;
      return rd_lock(cardtype, buffer);
  }
}

// ---- MifareLib ----

Bytes MifareReply(std::mt19937& rng) {
  static const std::uint8_t kStatus[] = {0xBA, 0xC7, 0xD0, 0xB7, 0xB9, 0xD1, 0x00};
  const std::uint8_t status = kStatus[rng() % 7];
  std::size_t size = status == 0xBA ? 5 : status == 0xC7 ? 16 : 0;
  if (rng() % 4 == 0) size = rng() % 60;
  Bytes reply{0xE7, 0x01, status, 0x00, 0x00, static_cast<std::uint8_t>(size)};
  reply.reserve(size + 8);
  for (std::size_t i = 0; i < size; ++i) reply.push_back(static_cast<std::uint8_t>(rng()));
  std::uint8_t check = 0;
  for (auto b : reply) check ^= b;
  reply.push_back(check);
  reply.push_back(0xE8);
  switch (rng() % 5) {
    case 0:
      reply.resize(rng() % (reply.size() + 1));
      break;
    case 1:
      reply[5] = static_cast<std::uint8_t>(rng());
      break;  // a length that lies
    case 2:
      reply[rng() % reply.size()] = static_cast<std::uint8_t>(rng());
      break;
    case 3:
      reply.resize(rng() % 120);
      for (auto& b : reply) b = static_cast<std::uint8_t>(rng());
      break;
    default:
      break;
  }
  return reply;
}

// Answers every request on the pseudo-terminal: the first (mf_Connect's probe) well, the
// others with fuzzed replies.
void MifareResponder(int master, unsigned seed, const std::atomic<bool>& stop) {
  std::mt19937 rng(seed);
  bool first = true;
  while (!stop) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    Drain(master);
    Bytes reply =
        first ? Bytes{0xE7, 0x01, 0xBA, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5} : MifareReply(rng);
    if (first) {
      std::uint8_t check = 0;
      for (auto b : reply) check ^= b;
      reply.push_back(check);
      reply.push_back(0xE8);
    }
    first = false;
    if (!reply.empty() && write(master, reply.data(), reply.size()) < 0) return;
  }
}

int MifareCall(std::mt19937& rng, std::uint8_t* buffer) {
  const auto sector = static_cast<std::uint8_t>(rng() % 20);
  const auto block = static_cast<std::uint8_t>(rng() % 5);
  int32_t extra = 0;
  std::uint8_t extraByte = 0;
  switch (rng() % 10) {
    case 0:
      return mf_ReadSnr(rng() % 2 ? buffer : nullptr, &extra);
    case 1:
      return mf_ReadRfid(buffer, rng() % 2 ? &extraByte : nullptr);
    case 2:
      return mf_LoadKey(sector, static_cast<std::uint8_t>(rng()), "FFFFFFFFFFFF");
    case 3:
      return mf_ReadBlock(sector, block, buffer);
    case 4:
      return mf_WriteBlock(sector, block, buffer);
    case 5:
      return mf_WriteAccessBlock(sector, buffer);
    case 6:
      return mf_Halt();
    case 7:
      return mf_Led(static_cast<int32_t>(rng()));
    case 8:
      return mf_Beep(static_cast<int32_t>(rng()));
    default:
      return mf_ReadBlock(sector, block, buffer);
  }
}

int FuzzMifare(long commands, double seconds, unsigned seed) {
  std::mt19937 rng(seed);
  const Pty pty = OpenPty();
  char folder[] = "/tmp/cardserial-fuzz-XXXXXX";
  const std::string dir = mkdtemp(folder);
  std::filesystem::create_symlink(pty.slave, dir + "/com0");
  setenv("VOSK_SERIAL_PORTS", (dir + "/com%d").c_str(), 1);
  std::atomic<bool> stop{false};
  std::thread responder(MifareResponder, pty.master, seed + 1, std::cref(stop));
  const int connected = mf_Connect();
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  int failed = connected == 0 ? 0 : 2;
  for (; failed == 0 && done < commands; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      break;
    std::vector<std::uint8_t> buffer(16 + kCanary, 0x5A);
    const int result = MifareCall(rng, buffer.data());
    if (result < 0 || result > 255) {
      std::fprintf(stderr, "mifare command %ld: result %d\n", done, result);
      failed = 1;
    }
    for (std::size_t i = 16; i < buffer.size(); ++i)
      if (buffer[i] != 0x5A) {
        std::fprintf(stderr, "mifare command %ld: written past the block at %zu\n", done, i);
        failed = 1;
        break;
      }
  }
  mf_Disconnect();
  stop = true;
  responder.join();
  std::filesystem::remove_all(dir);
  std::printf("MifareLib: %ld commands with fuzzed replies, seed %u\n", done, seed);
  return failed != 0 ? failed : done > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long commands = argc > 1 ? std::atol(argv[1]) : 1500;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 15;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 20261214u;
  std::mt19937 rng(seed);
  iclock::SetWaitDivisor(50);
  const Pty pty = OpenPty();
  if (pty.master < 0 || ic_init(pty.slave.c_str()) != 0) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < commands; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      break;
    const Bytes reply = FuzzReply(rng);
    if (!reply.empty() && write(pty.master, reply.data(), reply.size()) < 0) return 2;
    std::vector<char> buffer(64 + kCanary, '\x5A');
    std::size_t mayWrite = 0;
    const int result = Call(rng, buffer.data(), mayWrite);
    Drain(pty.master);
    if (result < 0 || result > 255) {
      std::fprintf(stderr, "command %ld: result %d\n", done, result);
      return 1;
    }
    for (std::size_t i = mayWrite > 64 ? mayWrite : 64; i < buffer.size(); ++i) {
      if (buffer[i] != '\x5A') {
        std::fprintf(stderr, "command %ld: written past the output at %zu\n", done, i);
        return 1;
      }
    }
  }
  ic_exit();
  std::printf("IcLock32: %ld commands with fuzzed replies, seed %u\n", done, seed);
  if (done == 0) return 1;
  return FuzzMifare(commands, seconds, seed);
}
