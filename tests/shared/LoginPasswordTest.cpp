#include "LoginPassword.h"

#include <gtest/gtest.h>

#include "LoginValues.h"
#include "Md6.h"

using namespace vosk;

TEST(LoginPasswordTest, IsTheDigestOfSeedAndFiveDigitNumber) {
  EXPECT_EQ(DeriveLoginPassword("abc", 12345), Md6Hex("abc12345"));
  EXPECT_EQ(DeriveLoginPassword("abc", 7), Md6Hex("abc00007"));
  EXPECT_EQ(DeriveLoginPassword(), DeriveLoginPassword(LoginSeed, LoginNumber));
  EXPECT_EQ(DeriveLoginPassword().size(), 32u);
  EXPECT_NE(DeriveLoginPassword(), DeriveLoginPassword("other", LoginNumber));
  EXPECT_NE(DeriveLoginPassword(), DeriveLoginPassword(LoginSeed, LoginNumber + 1));
}

TEST(LoginPasswordTest, ConfiguredValuesHaveTheirShape) {
  EXPECT_FALSE(LoginSeed.empty());
  EXPECT_EQ(LoginSeed.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string_view::npos);
  EXPECT_GE(LoginNumber, 10000);
  EXPECT_LE(LoginNumber, 99999);
}
