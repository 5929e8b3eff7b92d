#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The reader's frames without the port, the CRC routine and the load counter file.
namespace mifare {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kReplyBuffer = 64;
constexpr std::size_t kMaxReplyData = kReplyBuffer - 8;

// E7 01 class p1 p2 N data check E8.
Bytes BuildRequest(std::uint8_t cls, std::uint8_t p1, std::uint8_t p2, const Bytes& data);
// Whether `size` bytes (N + 8 of them) are a good reply: start, end and check byte.
bool ReplyIsGood(const std::uint8_t* bytes, std::size_t size);

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length);

// The INI text with `key` in `section` set to `value`; other sections and keys kept.
std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value);
// The key's whole-number value, `fallback` when missing or not a number.
long GetIniNumber(const std::string& text, const std::string& section, const std::string& key,
                  long fallback);

}  // namespace mifare
