#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::store {

// RC4, which Jet uses to mask the header of its files (and to encode pages of encoded
// databases). Applying it twice with the same key gives the original bytes back.
void Rc4Apply(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size);

}  // namespace platform::store
