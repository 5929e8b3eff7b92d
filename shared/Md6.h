#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vosk {

// The system's message digest: MD5 with a bit counter that starts at two fixed non-zero words
// instead of zero. Its one use is the shared login password, which the server and both bridges
// derive on their own, so the start words must stay the same in all three programs: changing
// them changes every derived password.
inline constexpr std::uint32_t kMd6StartLow = 0x2F6A91D3;
inline constexpr std::uint32_t kMd6StartHigh = 0x7C15B4E9;

using Md6Digest = std::array<std::uint8_t, 16>;

// One digest computation; a plain value owned by the caller.
struct Md6Context {
  std::uint32_t state[4];  // chaining values A, B, C, D
  std::uint32_t count[2];  // bit counter, low word first, start value included
  std::uint8_t buffer[64];
};

// Starts a computation with the system's start words.
void Md6Init(Md6Context& context);
// Starts a computation with the given start words; with both at zero this is plain MD5.
void Md6Init(Md6Context& context, std::uint32_t startLow, std::uint32_t startHigh);
void Md6Update(Md6Context& context, const std::uint8_t* bytes, std::size_t length);
void Md6Update(Md6Context& context, std::string_view bytes);
// Pads, appends the counter, returns the digest and wipes the context.
Md6Digest Md6Final(Md6Context& context);
// The MD5 compression of one 64-byte block into the state.
void Md6Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// The digest of a text's bytes.
Md6Digest Md6OfString(std::string_view text);
// 32 lower-case hexadecimal digits, high half of each byte first.
std::string Md6ToHex(const Md6Digest& digest);
// Md6ToHex of Md6OfString in upper case: the form every caller uses.
std::string Md6Hex(std::string_view text);

}  // namespace vosk
