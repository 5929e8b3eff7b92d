#pragma once

#include <string>
#include <string_view>

namespace vosk {

// The shared login's password: Md6Hex of the seed followed by the number's five digits.
// Build it when needed, hand it to the database, then wipe it; never log, show or store it.
std::string DeriveLoginPassword();
std::string DeriveLoginPassword(const struct LoginValues& values);
std::string DeriveLoginPassword(std::string_view seed, int number);

// Overwrites a secret held in a text before the text is dropped.
void WipeSecret(std::string& secret);

}  // namespace vosk
