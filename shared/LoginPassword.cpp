#include "LoginPassword.h"

#include <cstdio>
#include <cstring>

#include "LoginValues.h"
#include "Md6.h"

namespace vosk {

std::string DeriveLoginPassword() {
  return DeriveLoginPassword(LoginSeed, LoginNumber);
}

std::string DeriveLoginPassword(const LoginValues& values) {
  return DeriveLoginPassword(values.seed, values.number);
}

std::string DeriveLoginPassword(std::string_view seed, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", number);
  std::string text(seed);
  text += digits;
  std::string password = Md6Hex(text);
  WipeSecret(text);
  return password;
}

void WipeSecret(std::string& secret) {
  // explicit_bzero: a plain memset of memory about to be freed may be optimised away.
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace vosk
