/*
 * Builds the fixed 118-byte PBX bill records that the tests feed to the bill readers, and writes
 * them to a file. EncodePbxBillRecord starts from a record filled with unusedByte and places each
 * field at its own offset. EncodeBcdDigits packs the two phone numbers for it. Write encodes the
 * records in order and writes them back to back, either replacing the file or appending to it.
 */
#include "PbxBillWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

void Write(const std::filesystem::path& file, const std::vector<PbxBillFields>& records,
           std::ios::openmode mode) {
  // Binary mode keeps every byte as written. mode adds std::ios::trunc or std::ios::app, and a
  // file that cannot be opened throws std::runtime_error.
  std::ofstream out(file, std::ios::binary | mode);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  for (const PbxBillFields& fields : records) {
    const PbxRecordBytes bytes = EncodePbxBillRecord(fields);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

// Pairs of nibbles form each byte, high nibble first, and unused places stay F: "13800138000" (11
// digits) gives 13 80 01 38 00 0F, and then FF up to the tenth byte.
std::array<unsigned char, 10> EncodeBcdDigits(std::string_view number) {
  if (number.size() > 20) throw std::invalid_argument("more than 20 digits");
  std::array<unsigned char, 20> nibbles;
  nibbles.fill(0xF);
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '>')
      throw std::invalid_argument("no BCD nibble: " + std::string(number));
    nibbles[i] = static_cast<unsigned char>(number[i] - '0');
  }
  std::array<unsigned char, 10> field{};
  for (std::size_t i = 0; i < field.size(); ++i)
    field[i] = static_cast<unsigned char>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
  return field;
}

PbxRecordBytes EncodePbxBillRecord(const PbxBillFields& fields) {
  PbxRecordBytes bytes;
  // Bytes that no field covers, such as 24..25 and 36..37, keep unusedByte.
  bytes.fill(fields.unusedByte);
  std::copy(fields.answerTime.begin(), fields.answerTime.end(), bytes.begin() + 8);
  std::copy(fields.endTime.begin(), fields.endTime.end(), bytes.begin() + 14);
  const auto seconds = static_cast<std::uint32_t>(fields.callSeconds);
  // Little-endian: 60 seconds become 3C 00 00 00. A negative count wraps, so -1 writes FF FF FF
  // FF.
  for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<unsigned char>(seconds >> (8 * i));
  const auto calling = EncodeBcdDigits(fields.callingNumber);
  std::copy(calling.begin(), calling.end(), bytes.begin() + 26);
  const auto called = EncodeBcdDigits(fields.calledNumber);
  std::copy(called.begin(), called.end(), bytes.begin() + 38);
  bytes[67] = fields.classByte;
  bytes[90] = fields.callType;
  return bytes;
}

void WritePbxBillFile(const std::filesystem::path& file,
                      const std::vector<PbxBillFields>& records) {
  Write(file, records, std::ios::trunc);
}

void AppendPbxBillFile(const std::filesystem::path& file,
                       const std::vector<PbxBillFields>& records) {
  Write(file, records, std::ios::app);
}

}  // namespace testing_support
