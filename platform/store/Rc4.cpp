/*
 * Applies the RC4 stream cipher in place: the key shuffles a 256-byte permutation, then each data
 * byte is XORed with the next keystream byte, so the same call both encrypts and decrypts.
 */
#include "store/Rc4.h"

#include <utility>

namespace platform::store {

void Rc4Apply(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % keySize]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (std::size_t n = 0; n < size; ++n) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + s[x]);
    std::swap(s[x], s[y]);
    data[n] ^= s[static_cast<std::uint8_t>(s[x] + s[y])];
  }
}

}  // namespace platform::store
