/*
 * Implements the C entry points of the contact card and lock reader on one serial port shared by
 * the process and opened by ic_init. Each exported function runs inside Guard, checks its
 * arguments and calls Transact. Transact writes a frame from BuildRequest, waits, synchronises on
 * FF 00 00 and hands the queued bytes to ParseReply. StatusOnly, ReadMemory, WriteMemory and
 * ReadInto turn the reply kind into the reader's result byte or a library error code, and write
 * hex output into the caller's buffer. Every wait is divided by gWaitDivisor, which is 1 unless
 * SetWaitDivisor changes it.
 */
#include "IcLock32.h"

#include <cstring>
#include <exception>

#include "IcFrames.h"
#include "IcLock32Internal.h"
#include "serial/SerialPort.h"

#define ICLOCK_EXPORT extern "C" __attribute__((visibility("default")))

namespace iclock {
namespace {

// A function-local static, so the port is built on first use and shared by every exported
// function.
platform::SerialPort& Port() {
  static platform::SerialPort port;
  return port;
}

// Used by Pause and by the reply wait in Transact. SetWaitDivisor keeps it at 1 or more, so
// neither divides by zero.
int gWaitDivisor = 1;

void Pause(int ms) {
  platform::SerialPort::Pause(ms / gWaitDivisor);
}

constexpr int kSettleMs = 100;  // before synchronising and again before reading the reply
constexpr int kWriteMs = 1000;

// Reads bytes one at a time until FF 00 00 has gone by, as long as at least 3 are queued.
bool Synchronise(platform::SerialPort& port) {
  static constexpr std::uint8_t kSync[3] = {0xFF, 0x00, 0x00};
  int matched = 0;
  while (matched < 3) {
    // Three queued bytes are required at every step, so the search gives up when fewer remain,
    // even in the middle of a partial match.
    if (port.HasError() || port.Queued() < 3) return false;
    std::uint8_t b = 0;
    if (port.Read(&b, 1, 0) != 1) return false;
    // After a mismatch, an FF restarts the match at 1, so FF FF 00 00 still synchronises. Any
    // other byte starts the match over from 0.
    if (b == kSync[matched])
      ++matched;
    else
      matched = b == 0xFF ? 1 : 0;
  }
  return true;
}

// One request and its reply.
Reply Transact(std::uint8_t cmd, const Bytes& parameters, int waitMs, std::uint8_t dataType,
               std::size_t dataSize) {
  auto& port = Port();
  if (!port.IsOpen()) return {};
  const Bytes request = BuildRequest(cmd, parameters);
  // The write itself always gets kWriteMs, whatever waitMs the command has.
  if (!port.Write(request.data(), request.size(), kWriteMs)) return {};
  Pause(kSettleMs);
  if (!Synchronise(port)) return {};
  // Asks the port for four queued bytes, within waitMs divided by the divisor. The settle pause
  // follows before anything is read.
  port.WaitQueued(4, waitMs / gWaitDivisor);
  Pause(kSettleMs);
  if (port.HasError()) return {};
  const int queued = port.Queued();
  // Fewer than four bytes cannot hold FF, the type, the byte after it and the result, so
  // ParseReply would find nothing.
  if (queued <= 3) return {};
  std::uint8_t buffer[kReplyBuffer];
  const std::size_t want = static_cast<std::size_t>(queued) < kReplyBuffer
                               ? static_cast<std::size_t>(queued)
                               : kReplyBuffer;
  const std::size_t got = port.Read(buffer, want, 0);
  // A reply longer than the buffer: the rest is dropped so that it cannot pass for the next
  // command's reply.
  if (static_cast<std::size_t>(queued) > kReplyBuffer) port.Purge();
  if (got == 0) return {};
  return ParseReply(buffer, got, dataType, dataSize);
}

int StatusOnly(std::uint8_t cmd, const Bytes& parameters, int waitMs) {
  // With dataType 0, any reply that is not a status is kOtherType, and that maps to kNoReply just
  // as kNone does.
  const Reply reply = Transact(cmd, parameters, waitMs, 0, 0);
  return reply.kind == Reply::kStatus ? reply.result : kNoReply;
}

// Only the low byte counts, so 0x104 passes as type 4. Address also sends only that byte.
bool CardTypeOk(int cardtype) {
  const int t = cardtype & 0xFF;
  return t >= 4 && t <= 7;
}
// Offsets are unsigned 16-bit: a negative one is as out of range as 0x10000.
bool OffsetOk(int offset) {
  // A negative offset such as -1 becomes 0xFFFFFFFF as unsigned, which is above the limit.
  return static_cast<unsigned>(offset) <= 0xFFFF;
}

// Sends card type, offset high byte, offset low byte and length, each cut to 8 bits. A length of
// 0x120 therefore passes the length check and goes out as 0x20.
Bytes Address(int cardtype, int offset, int length) {
  return {static_cast<std::uint8_t>(cardtype), static_cast<std::uint8_t>(offset >> 8),
          static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(length)};
}

// The reply is always decoded as 32 data bytes, whatever length was asked for, so buffer must take
// 64 characters. A status reply returns its result and leaves buffer untouched.
int ReadMemory(std::uint8_t cmd, int cardtype, int offset, int length, char* buffer) {
  if (!CardTypeOk(cardtype)) return kBadCardType;
  if (!OffsetOk(offset)) return kBadOffset;
  if ((length & 0xFF) > 32) return kBadLength;
  if (!buffer) return kNoReply;
  const Reply reply = Transact(cmd, Address(cardtype, offset, length), 4000, kTypeMemory, 32);
  if (reply.kind == Reply::kData) BytesToHex(reply.data.data(), 32, buffer);
  return reply.kind == Reply::kData || reply.kind == Reply::kStatus ? reply.result : kNoReply;
}

// buffer brings 2 * (length & 0xFF) hex digits. On a data reply it receives the 64 characters of
// the 32 bytes sent back, so it needs room for 64 even for a shorter write.
int WriteMemory(std::uint8_t cmd, int cardtype, int offset, int length, char* buffer) {
  if (!CardTypeOk(cardtype)) return kBadCardType;
  if (!OffsetOk(offset)) return kBadOffset;
  const std::size_t count = length & 0xFF;
  if (count > 32) return kBadLength;
  std::uint8_t data[32];
  // A null buffer also fails here: HexToBytes refuses it, so the call returns kBadHex.
  if (!HexToBytes(buffer, count, data)) return kBadHex;
  Bytes parameters = Address(cardtype, offset, length);
  for (std::size_t i = 0; i < count; ++i) parameters.push_back(data[i]);
  const Reply reply = Transact(cmd, parameters, 8000, kTypeMemory, 32);
  if (reply.kind == Reply::kData) BytesToHex(reply.data.data(), 32, buffer);
  return reply.kind == Reply::kData || reply.kind == Reply::kStatus ? reply.result : kNoReply;
}

// A command whose reply is a status or data of one type, written as hex into `buffer`.
int ReadInto(std::uint8_t cmd, const Bytes& parameters, int waitMs, std::uint8_t dataType,
             std::size_t dataSize, char* buffer, int otherType) {
  // otherType is what a reply of another type returns: kNotVersion for getic_ver, and kNoReply for
  // the security code commands.
  if (!buffer) return kNoReply;
  const Reply reply = Transact(cmd, parameters, waitMs, dataType, dataSize);
  switch (reply.kind) {
    case Reply::kStatus:
      return reply.result;
    case Reply::kData:
      BytesToHex(reply.data.data(), dataSize, buffer);
      return reply.result;
    case Reply::kOtherType:
      return otherType;
    default:
      return kNoReply;
  }
}

// Type 7 keeps its lock record at offset 128, while types 4 to 6 keep it at 0.
int LockOffset(int cardtype) {
  return (cardtype & 0xFF) == 7 ? 128 : 0;
}

// Runs an exported function's body; nothing thrown (out of memory) leaves the library.
template <typename F>
int Guard(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return kNoReply;
  }
}

}  // namespace

// Values below 1, including 0 and negative ones, become 1.
void SetWaitDivisor(int divisor) {
  gWaitDivisor = divisor < 1 ? 1 : divisor;
}

}  // namespace iclock

using namespace iclock;

ICLOCK_EXPORT int ic_init(const char* portname) {
  return Guard([&] {
    auto& port = Port();
    // A second ic_init returns 0 and keeps the first port, even when a different port name is
    // given.
    if (port.IsOpen()) return 0;
    return port.Open(platform::SerialPort::DeviceForName(portname), 9600) ? 0 : kNoReply;
  });
}

ICLOCK_EXPORT int ic_exit(void) {
  // Closes without sending the reader anything, and always returns 0.
  Port().Close();
  return 0;
}

ICLOCK_EXPORT int set_waittime(int waittime) {
  // Only the low byte of waittime is sent.
  return Guard([&] { return StatusOnly(0x00, {static_cast<std::uint8_t>(waittime)}, 4000); });
}

ICLOCK_EXPORT int rd_card(int cardtype, int offset, int length, char* buffer) {
  return Guard([&] { return ReadMemory(0x01, cardtype, offset, length, buffer); });
}

ICLOCK_EXPORT int wr_card(int cardtype, int offset, int length, char* buffer) {
  return Guard([&] { return WriteMemory(0x02, cardtype, offset, length, buffer); });
}

ICLOCK_EXPORT int csc_4442(const char* buffer) {
  return Guard([&] {
    std::uint8_t code[3];
    if (!HexToBytes(buffer, 3, code)) return kBadHex;
    // Only a status reply counts as an answer. Any other kind returns kNoReply.
    return StatusOnly(0x03, {code[0], code[1], code[2]}, 8000);
  });
}

// The new code comes in as 6 hex digits. On a code-type data reply, the 3 code bytes the reader
// sends back are written over the same buffer.
ICLOCK_EXPORT int wsc_4442(char* buffer) {
  return Guard([&] {
    std::uint8_t code[3];
    if (!HexToBytes(buffer, 3, code)) return kBadHex;
    return ReadInto(0x04, {code[0], code[1], code[2]}, 4000, kTypeCode, 3, buffer, kNoReply);
  });
}

ICLOCK_EXPORT int rsc_4442(char* buffer) {
  return Guard([&] { return ReadInto(0x05, {}, 2000, kTypeCode, 3, buffer, kNoReply); });
}

ICLOCK_EXPORT int rd2_4442(int cardtype, int offset, int length, char* buffer) {
  return Guard([&] { return ReadMemory(0x06, cardtype, offset, length, buffer); });
}

ICLOCK_EXPORT int wr2_4442(int cardtype, int offset, int length, char* buffer) {
  return Guard([&] { return WriteMemory(0x07, cardtype, offset, length, buffer); });
}

ICLOCK_EXPORT int dv_beep(int n10ms) {
  return Guard([&] {
    // The count is cut to its low byte first, so 300 becomes 44. The reply wait grows with the
    // beep: 50 units wait 50*10+1000 = 1500 ms.
    const std::uint8_t units = static_cast<std::uint8_t>(n10ms);
    return StatusOnly(0x08, {units}, units * 10 + 1000);
  });
}

ICLOCK_EXPORT int power_on(void) {
  return Guard([&] { return StatusOnly(0x09, {}, 1000); });
}

ICLOCK_EXPORT int power_off(void) {
  return Guard([&] { return StatusOnly(0x0A, {}, 1000); });
}

ICLOCK_EXPORT int chk_card(void) {
  return Guard([&] { return StatusOnly(0x0B, {}, 4000); });
}

ICLOCK_EXPORT int getic_ver(char* buffer) {
  return Guard([&] { return ReadInto(0x0C, {}, 2000, kTypeVersion, 4, buffer, kNotVersion); });
}

// Sends the 32-byte scrambled record with command 07, the same command as wr2_4442, at the lock
// offset of the card type. A data reply is unscrambled, and its 25 bytes replace the 50 input
// characters.
ICLOCK_EXPORT int wr_lock(int cardtype, char* buffer) {
  return Guard([&] {
    if (!CardTypeOk(cardtype)) return kBadCardType;
    std::uint8_t data[kLockDataSize];
    if (!HexToBytes(buffer, kLockDataSize, data)) return kBadHex;
    Bytes parameters = Address(cardtype, LockOffset(cardtype), kRecordSize);
    const Bytes record = BuildLockRecord(data);
    for (auto b : record) parameters.push_back(b);
    const Reply reply = Transact(0x07, parameters, 8000, kTypeMemory, kRecordSize);
    if (reply.kind == Reply::kData)
      BytesToHex(LockDataOf(reply.data).data(), kLockDataSize, buffer);
    return reply.kind == Reply::kData || reply.kind == Reply::kStatus ? reply.result : kNoReply;
  });
}

// Uses read command 06, the one rd2_4442 uses. buffer needs room for 50 characters.
ICLOCK_EXPORT int rd_lock(int cardtype, char* buffer) {
  return Guard([&] {
    if (!CardTypeOk(cardtype)) return kBadCardType;
    if (!buffer) return kNoReply;
    const Reply reply = Transact(0x06, Address(cardtype, LockOffset(cardtype), kRecordSize), 4000,
                                 kTypeMemory, kRecordSize);
    if (reply.kind == Reply::kData)
      BytesToHex(LockDataOf(reply.data).data(), kLockDataSize, buffer);
    return reply.kind == Reply::kData || reply.kind == Reply::kStatus ? reply.result : kNoReply;
  });
}
