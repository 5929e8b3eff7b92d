#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Little-endian bytes of a template file, read with every access checked against the end, and
// written back the same way.
namespace frf {

// Why a file is refused: the message for the user. Thrown inside the reader only; Read turns it
// into its result.
struct Refusal {
  QString message;
};

class ByteReader {
 public:
  explicit ByteReader(const QByteArray& bytes, qsizetype at = 0) : bytes_(bytes), at_(at) {}

  qsizetype Position() const { return at_; }
  qsizetype Size() const { return bytes_.size(); }
  qsizetype Left() const { return bytes_.size() - at_; }
  bool AtEnd() const { return at_ >= bytes_.size(); }

  std::uint8_t U8();
  std::uint16_t U16();
  std::int32_t I32();
  QByteArray Bytes(qsizetype count);
  // The bytes up to the next `stop` byte; the stop byte is read too.
  QByteArray UpTo(char stop);
  // Reads one byte that must be `expected`; otherwise the file is damaged.
  void Expect(std::uint8_t expected);
  // Refuses a count that cannot be real because fewer bytes are left (each item takes at least
  // `bytesEach`), so that a damaged count never makes the reader loop or allocate for long.
  void CheckCount(std::int64_t count, qsizetype countAt, qsizetype bytesEach = 1) const;

 private:
  void Need(qsizetype count) const;

  const QByteArray& bytes_;
  qsizetype at_;
};

class ByteWriter {
 public:
  void U8(std::uint8_t value) { bytes_.append(static_cast<char>(value)); }
  void U16(std::uint16_t value);
  void I32(std::int32_t value);
  void Bytes(const QByteArray& value) { bytes_.append(value); }
  // `value` cut or padded with 0 bytes to `size`: a fixed field keeps its width.
  void Fixed(const QByteArray& value, qsizetype size);
  // Writes an i32 now and fills it in later, for the absolute offsets.
  qsizetype Placeholder();
  void FillI32(qsizetype at, std::int32_t value);

  qsizetype Position() const { return bytes_.size(); }
  const QByteArray& Result() const { return bytes_; }

 private:
  QByteArray bytes_;
};

}  // namespace frf
