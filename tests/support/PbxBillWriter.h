#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline constexpr int kPbxBillRecordBytes = 118;
using PbxRecordBytes = std::array<unsigned char, kPbxBillRecordBytes>;

// The fields of one PBX bill record as the exchange stores them. Time stamps are the six raw
// bytes (year minus 2000, month, day, hour, minute, second), so a test can write an impossible
// date. Numbers are written as packed BCD: "0".."9" are digits, ":" ";" "<" "=" ">" the nibbles
// 10..14; up to 20 of them, then the end mark F (none when all 20 places are used).
struct PbxBillFields {
  std::array<unsigned char, 6> answerTime{24, 5, 1, 12, 0, 7};
  std::array<unsigned char, 6> endTime{24, 5, 1, 12, 1, 7};
  std::int32_t callSeconds = 60;
  std::string callingNumber = "8001";
  std::string calledNumber = "13800138000";
  unsigned char classByte = 0;
  unsigned char callType = 0;
  unsigned char unusedByte = 0;  // what the bytes the readers skip hold
};

// A ten-byte BcdDigits field; throws std::invalid_argument on a character that is no nibble or
// on more than 20 of them. The bytes after the end mark are FF.
std::array<unsigned char, 10> EncodeBcdDigits(std::string_view number);

PbxRecordBytes EncodePbxBillRecord(const PbxBillFields& fields);

// Writes the records as a bill file (replacing it), or appends them to it.
void WritePbxBillFile(const std::filesystem::path& file, const std::vector<PbxBillFields>& records);
void AppendPbxBillFile(const std::filesystem::path& file,
                       const std::vector<PbxBillFields>& records);

}  // namespace testing_support
