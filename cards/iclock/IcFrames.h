#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The reader's frames, without the port: requests, replies and the lock record.
namespace iclock {

using Bytes = std::vector<std::uint8_t>;

constexpr int kNoReply = 4;
constexpr int kBadOffset = 5;
constexpr int kBadLength = 6;
constexpr int kBadHex = 7;
constexpr int kNotVersion = 11;
constexpr int kBadCardType = 12;

constexpr std::uint8_t kTypeStatus = 0x01;
constexpr std::uint8_t kTypeMemory = 0x21;
constexpr std::uint8_t kTypeCode = 0x04;
constexpr std::uint8_t kTypeVersion = 0x05;

constexpr std::size_t kReplyBuffer = 100;
constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kLockDataSize = 25;

// FF, L, CHK, CMD, parameters: CHK is L exclusive-or the rest, sent as 00 for FF and 01 for FE.
Bytes BuildRequest(std::uint8_t cmd, const Bytes& parameters);

// Reads 2 * count hex digits into bytes; false at the first character that is no hex digit (the
// characters after it are not looked at).
bool HexToBytes(const char* text, std::size_t count, std::uint8_t* out);
// Writes 2 * count upper-case hex digits, no terminating zero.
void BytesToHex(const std::uint8_t* bytes, std::size_t count, char* out);

struct Reply {
  enum Kind { kNone, kStatus, kData, kOtherType } kind = kNone;
  std::uint8_t type = 0;
  std::uint8_t result = 0;
  Bytes data;  // decoded, exactly the size asked for
};
// Finds the reply in what was read after the synchronisation bytes. `dataType` 0: the command
// has no data reply. A data reply whose data is shorter than `dataSize` is kNone (truncated).
Reply ParseReply(const std::uint8_t* bytes, std::size_t size, std::uint8_t dataType,
                 std::size_t dataSize);

// The lock record: 25 data bytes, 00 00, the marker, key byte, check byte; scrambled.
Bytes BuildLockRecord(const std::uint8_t* lockData);
// The 25 data bytes of a (scrambled) 32-byte record; marker and check byte are not looked at.
Bytes LockDataOf(const Bytes& record);
extern const std::uint8_t kLockMarker[3];

}  // namespace iclock
