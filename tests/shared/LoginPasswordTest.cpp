#include "LoginPassword.h"

#include <gtest/gtest.h>

#include "LoginValues.h"

using namespace vosk;

// The bridges derive the shared login's password from the same built-in values: a hotel without
// its own "VoskLogin.ini" depends on this exact text, so any change to the values, the digest or
// the way they are joined must show here.
TEST(LoginPasswordTest, TheBuiltInValuesDeriveTheBridgesPassword) {
  constexpr std::string_view kBuiltInPassword = "E0FA79547455A30723D278F4A01273B7";
  // Compared without printing: a failure must not put a password into a test log.
  EXPECT_TRUE(DeriveLoginPassword() == kBuiltInPassword);
  EXPECT_TRUE(DeriveLoginPassword(LoginValues{}) == kBuiltInPassword);
  EXPECT_TRUE(DeriveLoginPassword(LoginSeed, LoginNumber) == kBuiltInPassword);
}

TEST(LoginPasswordTest, TheNumberGoesInAsFiveDigits) {
  EXPECT_EQ(DeriveLoginPassword("abc", 7), "DC8FC0E9106E4BC8BF5CB87218306BB6");
  EXPECT_NE(DeriveLoginPassword("abc", 7), DeriveLoginPassword("abc", 70000));
}

TEST(LoginPasswordTest, ConfiguredValuesHaveTheirShape) {
  EXPECT_FALSE(LoginSeed.empty());
  EXPECT_EQ(LoginSeed.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string_view::npos);
  EXPECT_GE(LoginNumber, 10000);
  EXPECT_LE(LoginNumber, 99999);
}
