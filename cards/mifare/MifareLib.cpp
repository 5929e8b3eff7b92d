/*
 * Implements the exported Mifare reader functions over one serial port at 19200 baud shared by the
 * process. mf_Connect finds the port by trying device numbers 1 to 255. Each Transact purges the
 * port, writes a BuildRequest frame and pauses for the command's wait. It then reads the six-byte
 * head and the rest whose size that head gives, and keeps the reply only when ReplyIsGood. The
 * reply's status byte is then mapped to the library's result codes. Every export runs inside
 * Guard, and library load and unload adjust a counter in MifareLib.ini, opened relative to the
 * current directory.
 */
#include "MifareLib.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "MifareFrames.h"
#include "serial/SerialPort.h"

#define MIFARE_EXPORT extern "C" __attribute__((visibility("default")))

namespace mifare {
namespace {

// Results handed to callers: 0 done, 3 a damaged or missing reply, 80 no card, 81 to 83 refusals,
// and 100 a call with no open port or a null pointer.
constexpr int kDone = 0;
constexpr int kDamaged = 3;
constexpr int kNoCard = 80;
constexpr int kRefusedB9 = 81;
constexpr int kRefusedB7 = 82;
constexpr int kRefused = 83;
constexpr int kBadCall = 100;

// Status bytes in replies: BA carries a card number, C7 carries block data and D0 marks a finished
// command.
constexpr std::uint8_t kCardNumber = 0xBA;
constexpr std::uint8_t kBlockData = 0xC7;
constexpr std::uint8_t kStatusDone = 0xD0;

constexpr int kBaud = 19200;
constexpr int kMaxPort = 255;
constexpr const char* kIniFile = "MifareLib.ini";

platform::SerialPort& Port() {
  static platform::SerialPort port;
  return port;
}

// The reader's time-outs: 10 ms per byte plus 10 ms.
int ByteTimeout(std::size_t bytes) {
  return static_cast<int>(bytes) * 10 + 10;
}

struct Reply {
  bool good = false;
  std::uint8_t status = 0;
  std::uint8_t data[kMaxReplyData] = {};
  std::size_t size = 0;
};

// One request and its reply; a fresh reply each time, so nothing of an earlier one is handed out.
Reply Transact(std::uint8_t cls, std::uint8_t p1, std::uint8_t p2, const Bytes& data, int waitMs) {
  Reply reply;
  auto& port = Port();
  // Purging first drops leftover bytes so that they cannot pass for this reply.
  port.Purge();
  const Bytes request = BuildRequest(cls, p1, p2, data);
  if (!port.Write(request.data(), request.size(), ByteTimeout(request.size()))) return reply;
  platform::SerialPort::Pause(waitMs);
  std::uint8_t buffer[kReplyBuffer] = {};
  if (port.Read(buffer, 6, ByteTimeout(6)) != 6) return reply;
  // The head's byte 5 is N. N data bytes, the check byte and E8 follow, and they are read in a
  // second step.
  const std::size_t n = buffer[5];
  // A length that does not fit the reply buffer is a damaged reply, not a read past it.
  if (n > kMaxReplyData) return reply;
  if (port.Read(buffer + 6, n + 2, ByteTimeout(n + 2)) != n + 2) return reply;
  if (!ReplyIsGood(buffer, n + 8)) return reply;
  reply.good = true;
  reply.status = buffer[2];
  std::memcpy(reply.data, buffer + 6, n);
  reply.size = n;
  return reply;
}

// D0 done, B7, B9 and D1 refusals, another status as it came.
int MapStatus(std::uint8_t status) {
  switch (status) {
    case kStatusDone:
      return kDone;
    case 0xB7:
      return kRefusedB7;
    case 0xB9:
      return kRefusedB9;
    case 0xD1:
      return kRefused;
    default:
      return status;
  }
}

// Commands that are done or not: D0 is 0, anything else 83.
int DoneOrRefused(std::uint8_t cls, std::uint8_t p1, std::uint8_t p2, int waitMs) {
  if (!Port().IsOpen()) return kBadCall;
  const Reply reply = Transact(cls, p1, p2, {}, waitMs);
  if (!reply.good) return kDamaged;
  return reply.status == kStatusDone ? kDone : kRefused;
}

// mf_ReadSnr and mf_ReadRfid: 4 number bytes and a fifth.
int ReadNumber(std::uint8_t p1, int waitMs, std::uint8_t* number, std::uint8_t* fifth) {
  // number is written only when it is non-null, which lets mf_Connect probe a port with null
  // pointers. The fifth data byte always goes to *fifth.
  if (!Port().IsOpen()) return kBadCall;
  const Reply reply = Transact(0xC1, p1, 0x00, {}, waitMs);
  if (!reply.good) return kDamaged;
  if (reply.status != kCardNumber) return kNoCard;
  if (reply.size < 5) return kDamaged;
  if (number) std::memcpy(number, reply.data, 4);
  *fifth = reply.data[4];
  return kDone;
}

int WriteBlock(std::uint8_t sector, std::uint8_t block, const std::uint8_t* data) {
  if (!Port().IsOpen() || !data) return kBadCall;
  // Always sends 16 bytes from data, then waits 8 ms before reading the reply.
  const Reply reply = Transact(0xC3, sector, block, Bytes(data, data + 16), 8);
  return reply.good ? MapStatus(reply.status) : kDamaged;
}

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A missing file reads as empty text with a count of 0, so the first load writes Count=1. The
// count never goes below 0. Other sections and keys are written back as they were.
void AddToLoadCount(long delta) {
  const std::string text = ReadText(kIniFile);
  long count = GetIniNumber(text, "LoadCount", "Count", 0) + delta;
  if (count < 0) count = 0;
  std::ofstream(kIniFile, std::ios::binary | std::ios::trunc)
      << SetIniValue(text, "LoadCount", "Count", std::to_string(count));
}

// onThrow has the body's return type, so the fallback is bool for mf_Disconnect and an int result
// everywhere else.
template <typename F>
auto Guard(F&& body, decltype(body()) onThrow) noexcept {
  try {
    return body();
  } catch (...) {
    return onThrow;
  }
}

}  // namespace
}  // namespace mifare

using namespace mifare;

MIFARE_EXPORT bool mf_Disconnect(void) {
  return Guard(
      [] {
        // Returns false when no port is open, without sending anything.
        if (!Port().IsOpen()) return false;
        // Sends the mf_Led and mf_Beep commands with state 0 before closing. Their results are not
        // checked.
        DoneOrRefused(0xC9, 0x00, 0x00, 2);
        DoneOrRefused(0xC9, 0x01, 0x00, 2);
        Port().Purge();
        Port().Close();
        return true;
      },
      false);
}

MIFARE_EXPORT int32_t mf_ReadSnr(uint8_t* serial4, int32_t* extra) {
  return Guard(
      [&] {
        std::uint8_t fifth = 0;
        const int result = ReadNumber(0x08, 4, serial4, &fifth);
        if (result == kDone && extra) *extra = fifth;
        return result;
      },
      kDamaged);
}

MIFARE_EXPORT int32_t mf_Connect(void) {
  return Guard(
      [] {
        // Any open port is disconnected first. The first device whose reader answers mf_ReadSnr
        // with a card number or with no card is kept. A device giving any other answer is closed,
        // and -1 means no device answered that way.
        mf_Disconnect();
        for (int n = 1; n <= kMaxPort; ++n) {
          if (!Port().Open(platform::SerialPort::DeviceForNumber(n), kBaud)) continue;
          const int result = mf_ReadSnr(nullptr, nullptr);
          if (result == kDone || result == kNoCard) return 0;
          Port().Close();
        }
        return -1;
      },
      -1);
}

MIFARE_EXPORT int32_t mf_ReadRfid(uint8_t* id4, uint8_t* extra) {
  return Guard(
      [&] {
        std::uint8_t fifth = 0;
        const int result = ReadNumber(0x0A, 100, id4, &fifth);
        if (result == kDone && extra) *extra = fifth;
        return result;
      },
      kDamaged);
}

MIFARE_EXPORT int32_t mf_LoadKey(uint8_t sector, uint8_t keyType, const char* key12) {
  return Guard(
      [&] {
        // Only the 12 characters asked for are read; a shorter text is refused.
        if (!Port().IsOpen() || !key12 || strnlen(key12, 12) < 12) return kBadCall;
        // keyType is cut to 2 bits and the sector to 4. The 12 key characters go as their
        // character codes, not as 6 decoded bytes.
        Bytes data{static_cast<std::uint8_t>(keyType & 3)};
        for (int i = 0; i < 12; ++i) data.push_back(static_cast<std::uint8_t>(key12[i]));
        const Reply reply = Transact(0xC1, 0x02, sector & 0x0F, data, 4);
        if (!reply.good) return kDamaged;
        if (reply.status == kStatusDone) return kDone;
        return reply.status == 0xD1 ? kRefused : static_cast<int>(reply.status);
      },
      kDamaged);
}

MIFARE_EXPORT int32_t mf_ReadBlock(uint8_t sector, uint8_t block, uint8_t* data16) {
  return Guard(
      [&] {
        if (!Port().IsOpen() || !data16) return kBadCall;
        // The sector is masked to 0..15 and the block to 0..3.
        const Reply reply = Transact(0xC2, sector & 0x0F, block & 0x03, {}, 4);
        if (!reply.good) return kDamaged;
        // A status other than block data goes through MapStatus.
        if (reply.status != kBlockData) return MapStatus(reply.status);
        if (reply.size < 16) return kDamaged;
        std::memcpy(data16, reply.data, 16);
        return kDone;
      },
      kDamaged);
}

MIFARE_EXPORT int32_t mf_WriteBlock(uint8_t sector, uint8_t block, const uint8_t* data16) {
  return Guard(
      [&] {
        // Block 0 of sector 0 (the maker's block) and the trailers are not written here.
        if ((sector == 0 && block == 0) || block > 2) return kBadCall;
        return WriteBlock(sector, block, data16);
      },
      kDamaged);
}

MIFARE_EXPORT int32_t mf_WriteAccessBlock(uint8_t sector, const uint8_t* trailer16) {
  // Writes block 3, the sector trailer, of whatever sector is given.
  return Guard([&] { return WriteBlock(sector, 0x03, trailer16); }, kDamaged);
}

MIFARE_EXPORT int32_t mf_Halt(void) {
  return Guard([] { return DoneOrRefused(0xC1, 0x05, 0x00, 2); }, kDamaged);
}

MIFARE_EXPORT int32_t mf_Led(int32_t state) {
  return Guard([&] { return DoneOrRefused(0xC9, 0x00, static_cast<std::uint8_t>(state), 2); },
               kDamaged);
}

MIFARE_EXPORT int32_t mf_Beep(int32_t state) {
  return Guard([&] { return DoneOrRefused(0xC9, 0x01, static_cast<std::uint8_t>(state), 2); },
               kDamaged);
}

MIFARE_EXPORT int32_t mf_GetVersion(void) {
  std::fputs("mf_GetVersion: DLL版本: V1.2.2.3 \r\n(2006-03-17)\n", stderr);
  return 1;  // the message box's OK
}

MIFARE_EXPORT int32_t GetCRC16(const uint8_t* bytes, uint32_t length) {
  // Returns the CRC widened to int32, or 0 for a null pointer.
  return bytes ? Crc16(bytes, length) : 0;
}

// The load counter, and the port closed when the library goes.
__attribute__((constructor)) static void OnLoad() {
  Guard(
      [] {
        // Runs when the library is loaded, so each process that loads it adds 1.
        AddToLoadCount(1);
        return 0;
      },
      0);
}

__attribute__((destructor)) static void OnUnload() {
  Guard(
      [] {
        // Takes 1 off the counter, then closes the port if one is open.
        AddToLoadCount(-1);
        mf_Disconnect();
        return 0;
      },
      0);
}
