#include "Md6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vosk;

namespace {

std::string HexWith(std::uint32_t low, std::uint32_t high, const std::string& text,
                    std::size_t chunk = std::string::npos) {
  Md6Context context;
  Md6Init(context, low, high);
  for (std::size_t i = 0; i < text.size(); i += chunk)
    Md6Update(context, std::string_view(text).substr(i, chunk));
  return Md6ToHex(Md6Final(context));
}

std::string Md5Hex(const std::string& text) {
  return HexWith(0, 0, text);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  return text;
}

struct Vector {
  std::string input;
  std::string md5;
};

const std::vector<Vector>& RfcSuite() {
  static const std::vector<Vector> suite = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  return suite;
}

}  // namespace

TEST(Md6Test, ZeroStartWordsReproduceTheRfc1321Suite) {
  for (const auto& [input, md5] : RfcSuite()) {
    EXPECT_EQ(HexWith(0, 0, input), md5) << input;
  }
  EXPECT_EQ(HexWith(0, 0, std::string(1'000'000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md6Test, ConfiguredStartWordsGiveTheSystemsDigestAndNeverMd5) {
  ASSERT_NE(kMd6StartLow, 0u);
  ASSERT_NE(kMd6StartHigh, 0u);
  // Values from an independent implementation of the counter rule; a change here changes
  // every derived login password.
  EXPECT_EQ(Md6Hex(""), "B386906EC0E05A418AB5FBD72245D66F");
  EXPECT_EQ(Md6Hex("abc"), "02096525C517D49CDE2CD0027B3325E8");
  EXPECT_EQ(Md6Hex(std::string(200, 'x')), "5D99BFEBC6641CDC5812B162A5B5151F");
  EXPECT_EQ(Md6Hex(std::string(1'000'000, 'a')), "3349F22EFEE929B0536E896810EFB49C");

  std::vector<std::string> inputs;
  for (const auto& v : RfcSuite()) inputs.push_back(v.input);
  for (std::size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) inputs.emplace_back(n, 'q');
  for (const auto& input : inputs) {
    const std::string hex = Md6Hex(input);
    EXPECT_NE(hex, Upper(Md5Hex(input))) << input.size();
    EXPECT_EQ(hex, Upper(Md6ToHex(Md6OfString(input))));
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
}

TEST(Md6Test, TheCounterStartActsAsZeroBytesBeforeTheInputAndCarriesIntoTheHighWord) {
  // A low start word of 8k puts the first byte at buffer position k of the zero-filled buffer
  // and counts those k bytes: exactly MD5 of k zero bytes followed by the input.
  for (std::size_t k : {1, 7, 55, 56, 63}) {
    for (const std::string& input : {std::string(), std::string("abc"), std::string(130, 'z')}) {
      EXPECT_EQ(HexWith(std::uint32_t(8 * k), 0, input), Md5Hex(std::string(k, '\0') + input))
          << "k=" << k << " size=" << input.size();
    }
  }
  // The low word wraps: the carry goes into the high word.
  EXPECT_EQ(Upper(HexWith(0xFFFFFFF8, 0, "ab")), "C0AFAD1401458A3A7B44C47C605215B8");
  EXPECT_EQ(Upper(HexWith(0xFFFFFF00, 5, std::string(1000, 'x'))),
            "9F8AD40D1F25132CC1B853F5CCC2EF1D");
}

TEST(Md6Test, SeveralUpdatesGiveTheDigestOfOneUpdate) {
  std::string text;
  for (int i = 0; i < 777; ++i) text += char('!' + i % 90);
  for (auto [low, high] : {std::pair{0u, 0u}, std::pair{kMd6StartLow, kMd6StartHigh}}) {
    const std::string whole = HexWith(low, high, text);
    for (std::size_t chunk : {1, 3, 63, 64, 65, 200}) {
      EXPECT_EQ(HexWith(low, high, text, chunk), whole) << "chunk " << chunk;
    }
  }
}

TEST(Md6Test, FinalWipesTheContext) {
  Md6Context context;
  Md6Init(context);
  Md6Update(context, "secret text");
  Md6Final(context);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&context);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](unsigned char b) { return b == 0; }));
}
