#include "Md6.h"

#include <cstring>

namespace vosk {

namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

constexpr std::uint32_t Rotl(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) | (~x & z);
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & z) | (y & ~z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return y ^ (x | ~z);
}

template <auto Fn>
void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
          int s, std::uint32_t t) {
  a = b + Rotl(a + Fn(b, c, d) + x + t, s);
}

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void WriteLe32(std::uint32_t v, std::uint8_t* p) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

}  // namespace

void Md6Init(Md6Context& context) {
  Md6Init(context, kMd6StartLow, kMd6StartHigh);
}

void Md6Init(Md6Context& context, std::uint32_t startLow, std::uint32_t startHigh) {
  std::memcpy(context.state, kInitialState, sizeof kInitialState);
  context.count[0] = startLow;
  context.count[1] = startHigh;
  std::memset(context.buffer, 0, sizeof context.buffer);
}

void Md6Update(Md6Context& context, const std::uint8_t* bytes, std::size_t length) {
  std::size_t index = (context.count[0] >> 3) & 0x3F;
  const auto bits = static_cast<std::uint32_t>(length << 3);
  context.count[0] += bits;
  if (context.count[0] < bits) ++context.count[1];
  context.count[1] += static_cast<std::uint32_t>(length >> 29);

  const std::size_t part = 64 - index;
  std::size_t i = 0;
  if (length >= part) {
    std::memcpy(context.buffer + index, bytes, part);
    Md6Transform(context.state, context.buffer);
    for (i = part; i + 63 < length; i += 64) Md6Transform(context.state, bytes + i);
    index = 0;
  }
  if (length > i) std::memcpy(context.buffer + index, bytes + i, length - i);
}

void Md6Update(Md6Context& context, std::string_view bytes) {
  Md6Update(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

Md6Digest Md6Final(Md6Context& context) {
  std::uint8_t bits[8];
  WriteLe32(context.count[0], bits);
  WriteLe32(context.count[1], bits + 4);

  static constexpr std::uint8_t kPadding[64] = {0x80};
  const std::size_t index = (context.count[0] >> 3) & 0x3F;
  const std::size_t padLength = index < 56 ? 56 - index : 120 - index;
  Md6Update(context, kPadding, padLength);
  Md6Update(context, bits, sizeof bits);

  Md6Digest digest;
  for (int i = 0; i < 4; ++i) WriteLe32(context.state[i], digest.data() + 4 * i);
  std::memset(&context, 0, sizeof context);
  return digest;
}

void Md6Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = ReadLe32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  Step<F>(a, b, c, d, x[0], 7, 0xD76AA478);
  Step<F>(d, a, b, c, x[1], 12, 0xE8C7B756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070DB);
  Step<F>(b, c, d, a, x[3], 22, 0xC1BDCEEE);
  Step<F>(a, b, c, d, x[4], 7, 0xF57C0FAF);
  Step<F>(d, a, b, c, x[5], 12, 0x4787C62A);
  Step<F>(c, d, a, b, x[6], 17, 0xA8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xFD469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098D8);
  Step<F>(d, a, b, c, x[9], 12, 0x8B44F7AF);
  Step<F>(c, d, a, b, x[10], 17, 0xFFFF5BB1);
  Step<F>(b, c, d, a, x[11], 22, 0x895CD7BE);
  Step<F>(a, b, c, d, x[12], 7, 0x6B901122);
  Step<F>(d, a, b, c, x[13], 12, 0xFD987193);
  Step<F>(c, d, a, b, x[14], 17, 0xA679438E);
  Step<F>(b, c, d, a, x[15], 22, 0x49B40821);

  Step<G>(a, b, c, d, x[1], 5, 0xF61E2562);
  Step<G>(d, a, b, c, x[6], 9, 0xC040B340);
  Step<G>(c, d, a, b, x[11], 14, 0x265E5A51);
  Step<G>(b, c, d, a, x[0], 20, 0xE9B6C7AA);
  Step<G>(a, b, c, d, x[5], 5, 0xD62F105D);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xD8A1E681);
  Step<G>(b, c, d, a, x[4], 20, 0xE7D3FBC8);
  Step<G>(a, b, c, d, x[9], 5, 0x21E1CDE6);
  Step<G>(d, a, b, c, x[14], 9, 0xC33707D6);
  Step<G>(c, d, a, b, x[3], 14, 0xF4D50D87);
  Step<G>(b, c, d, a, x[8], 20, 0x455A14ED);
  Step<G>(a, b, c, d, x[13], 5, 0xA9E3E905);
  Step<G>(d, a, b, c, x[2], 9, 0xFCEFA3F8);
  Step<G>(c, d, a, b, x[7], 14, 0x676F02D9);
  Step<G>(b, c, d, a, x[12], 20, 0x8D2A4C8A);

  Step<H>(a, b, c, d, x[5], 4, 0xFFFA3942);
  Step<H>(d, a, b, c, x[8], 11, 0x8771F681);
  Step<H>(c, d, a, b, x[11], 16, 0x6D9D6122);
  Step<H>(b, c, d, a, x[14], 23, 0xFDE5380C);
  Step<H>(a, b, c, d, x[1], 4, 0xA4BEEA44);
  Step<H>(d, a, b, c, x[4], 11, 0x4BDECFA9);
  Step<H>(c, d, a, b, x[7], 16, 0xF6BB4B60);
  Step<H>(b, c, d, a, x[10], 23, 0xBEBFBC70);
  Step<H>(a, b, c, d, x[13], 4, 0x289B7EC6);
  Step<H>(d, a, b, c, x[0], 11, 0xEAA127FA);
  Step<H>(c, d, a, b, x[3], 16, 0xD4EF3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881D05);
  Step<H>(a, b, c, d, x[9], 4, 0xD9D4D039);
  Step<H>(d, a, b, c, x[12], 11, 0xE6DB99E5);
  Step<H>(c, d, a, b, x[15], 16, 0x1FA27CF8);
  Step<H>(b, c, d, a, x[2], 23, 0xC4AC5665);

  Step<I>(a, b, c, d, x[0], 6, 0xF4292244);
  Step<I>(d, a, b, c, x[7], 10, 0x432AFF97);
  Step<I>(c, d, a, b, x[14], 15, 0xAB9423A7);
  Step<I>(b, c, d, a, x[5], 21, 0xFC93A039);
  Step<I>(a, b, c, d, x[12], 6, 0x655B59C3);
  Step<I>(d, a, b, c, x[3], 10, 0x8F0CCC92);
  Step<I>(c, d, a, b, x[10], 15, 0xFFEFF47D);
  Step<I>(b, c, d, a, x[1], 21, 0x85845DD1);
  Step<I>(a, b, c, d, x[8], 6, 0x6FA87E4F);
  Step<I>(d, a, b, c, x[15], 10, 0xFE2CE6E0);
  Step<I>(c, d, a, b, x[6], 15, 0xA3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4E0811A1);
  Step<I>(a, b, c, d, x[4], 6, 0xF7537E82);
  Step<I>(d, a, b, c, x[11], 10, 0xBD3AF235);
  Step<I>(c, d, a, b, x[2], 15, 0x2AD7D2BB);
  Step<I>(b, c, d, a, x[9], 21, 0xEB86D391);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

Md6Digest Md6OfString(std::string_view text) {
  Md6Context context;
  Md6Init(context);
  Md6Update(context, text);
  return Md6Final(context);
}

std::string Md6ToHex(const Md6Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Md6Hex(std::string_view text) {
  std::string hex = Md6ToHex(Md6OfString(text));
  for (char& c : hex)
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  return hex;
}

}  // namespace vosk
