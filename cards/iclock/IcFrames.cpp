/*
 * Builds and decodes the reader's serial frames without touching a port. BuildRequest makes a
 * request, and ParseReply finds and unescapes a reply among the bytes read. HexToBytes and
 * BytesToHex convert between the hex text arguments of the exported functions and raw bytes.
 * BuildLockRecord and LockDataOf wrap and unwrap the 25 lock data bytes in a 32-byte record that
 * is exclusive-ored with its own key byte.
 */
#include "IcFrames.h"

namespace iclock {

const std::uint8_t kLockMarker[3] = {0x4C, 0x43, 0x52};

// The length byte counts the command byte plus the parameters. For cmd 01 with four address bytes,
// L is 05 and the frame is FF 05 CHK 01 followed by the four bytes.
Bytes BuildRequest(std::uint8_t cmd, const Bytes& parameters) {
  const std::size_t length = parameters.size() + 1;
  Bytes frame;
  frame.reserve(3 + length);
  frame.push_back(0xFF);
  frame.push_back(static_cast<std::uint8_t>(length));
  frame.push_back(0);
  frame.push_back(cmd);
  for (auto b : parameters) frame.push_back(b);
  // The check starts from L and takes in every byte from the command on. For example, L 02, cmd 08
  // and parameter 0A give 02^08^0A = 00.
  std::uint8_t check = static_cast<std::uint8_t>(length);
  for (std::size_t i = 3; i < frame.size(); ++i) check ^= frame[i];
  // FF starts a frame and FE escapes, so the check byte never travels as either.
  if (check == 0xFF)
    check = 0x00;
  else if (check == 0xFE)
    check = 0x01;
  frame[2] = check;
  return frame;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

bool HexToBytes(const char* text, std::size_t count, std::uint8_t* out) {
  if (!text) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const int high = HexDigit(text[2 * i]);
    if (high < 0) return false;
    const int low = HexDigit(text[2 * i + 1]);
    if (low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

void BytesToHex(const std::uint8_t* bytes, std::size_t count, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

Reply ParseReply(const std::uint8_t* bytes, std::size_t size, std::uint8_t dataType,
                 std::size_t dataSize) {
  Reply reply;
  std::size_t start = 0;
  while (start + 3 < size && bytes[start] != 0xFF) ++start;
  if (start + 3 >= size) return reply;
  reply.type = bytes[start + 1];
  reply.result = bytes[start + 3];
  if (reply.type == kTypeStatus) {
    reply.kind = Reply::kStatus;
    return reply;
  }
  // A dataType of 0 means the command expects only a status, so any reply that is not a status is
  // kOtherType.
  if (dataType == 0 || reply.type != dataType) {
    reply.kind = Reply::kOtherType;
    return reply;
  }
  // Data starts after the result byte. FE escapes the next byte, which is restored by exclusive-or
  // with FE, so FE 01 decodes to FF. Bytes past dataSize are ignored.
  for (std::size_t i = start + 4; i < size && reply.data.size() < dataSize; ++i) {
    if (bytes[i] != 0xFE) {
      reply.data.push_back(bytes[i]);
    } else if (i + 1 < size) {
      reply.data.push_back(bytes[i + 1] ^ 0xFE);
      ++i;
    } else {
      break;  // an escape cut off at the end
    }
  }
  reply.kind = reply.data.size() == dataSize ? Reply::kData : Reply::kNone;
  return reply;
}

// lockData must hold 25 bytes. Bytes 25 and 26 stay zero, and the key is data byte 18. Bytes 0 to
// 29 are exclusive-ored with the key, which is itself stored plain at 30 so that LockDataOf can
// undo the mask. The check is the key exclusive-or all 30 scrambled bytes.
Bytes BuildLockRecord(const std::uint8_t* lockData) {
  Bytes record(kRecordSize, 0);
  for (std::size_t i = 0; i < kLockDataSize; ++i) record[i] = lockData[i];
  record[27] = kLockMarker[0];
  record[28] = kLockMarker[1];
  record[29] = kLockMarker[2];
  const std::uint8_t key = lockData[18];
  record[30] = key;
  std::uint8_t check = key;
  for (std::size_t i = 0; i < 30; ++i) {
    record[i] ^= key;
    check ^= record[i];
  }
  record[31] = check;
  return record;
}

// record needs at least 31 bytes. The callers pass the 32 decoded bytes of a kData reply.
Bytes LockDataOf(const Bytes& record) {
  const std::uint8_t key = record[30];
  Bytes data(record.begin(), record.begin() + kLockDataSize);
  for (auto& b : data) b ^= key;
  return data;
}

}  // namespace iclock
