/*
 * Implements the checked little-endian reader and the writer. Every ByteReader read goes through
 * Need, which throws a Refusal naming the file size when too few bytes are left, so a parse either
 * gets whole fields or stops. ByteWriter only appends, apart from FillI32, which patches a
 * Placeholder once an absolute offset is known.
 */
#include "FrfBytes.h"

#include "FrfMessages.h"

namespace frf {

void ByteReader::Need(qsizetype count) const {
  // A negative count, for example from a damaged I32 length, is refused the same way as one that
  // is too large.
  if (count < 0 || count > Left()) throw Refusal{Message(messages::kCutShort).arg(Size())};
}

std::uint8_t ByteReader::U8() {
  Need(1);
  return static_cast<std::uint8_t>(bytes_[at_++]);
}

std::uint16_t ByteReader::U16() {
  Need(2);
  const auto* d = reinterpret_cast<const unsigned char*>(bytes_.constData()) + at_;
  at_ += 2;
  // Low byte first: bytes 0x34 0x12 give 0x1234.
  return static_cast<std::uint16_t>(d[0] | d[1] << 8);
}

std::int32_t ByteReader::I32() {
  Need(4);
  const auto* d = reinterpret_cast<const unsigned char*>(bytes_.constData()) + at_;
  at_ += 4;
  // Assembled unsigned and then cast, so bytes FF FF FF FF give -1.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
      static_cast<std::uint32_t>(d[2]) << 16 | static_cast<std::uint32_t>(d[3]) << 24);
}

QByteArray ByteReader::Bytes(qsizetype count) {
  Need(count);
  const QByteArray value = bytes_.mid(at_, count);
  at_ += count;
  return value;
}

QByteArray ByteReader::UpTo(char stop) {
  const qsizetype end = bytes_.indexOf(stop, at_);
  // No stop byte before the end counts as a file cut short.
  if (end < 0) throw Refusal{Message(messages::kCutShort).arg(Size())};
  const QByteArray value = bytes_.mid(at_, end - at_);
  at_ = end + 1;
  return value;
}

void ByteReader::Expect(std::uint8_t expected) {
  // The position is saved before reading, so the message names the separator's own offset.
  const qsizetype at = at_;
  const std::uint8_t found = U8();
  if (found != expected)
    throw Refusal{Message(messages::kBadSeparator).arg(at).arg(expected).arg(found)};
}

void ByteReader::CheckCount(std::int64_t count, qsizetype countAt, qsizetype bytesEach) const {
  // Dividing instead of multiplying avoids overflow. Example: with 10 bytes left and bytesEach 3,
  // a count of 4 is refused. bytesEach must be above 0.
  if (count < 0 || count > Left() / bytesEach)
    throw Refusal{Message(messages::kAbsurdCount).arg(countAt).arg(count).arg(Left())};
}

void ByteWriter::U16(std::uint16_t value) {
  U8(static_cast<std::uint8_t>(value));
  U8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::I32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(bits >> shift));
}

void ByteWriter::Fixed(const QByteArray& value, qsizetype size) {
  // Example with size 4: "abcdef" is written as "abcd", and "ab" as "ab" followed by two 0 bytes.
  const QByteArray cut = value.left(size);
  bytes_.append(cut);
  bytes_.append(size - cut.size(), '\0');
}

qsizetype ByteWriter::Placeholder() {
  const qsizetype at = Position();
  I32(0);
  return at;
}

void ByteWriter::FillI32(qsizetype at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // `at` must come from Placeholder, so its four bytes already exist and are overwritten in place.
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(bits >> (8 * i));
}

}  // namespace frf
