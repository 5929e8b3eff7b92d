#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FromProgramFolder.h"
#include "TCard.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

inline std::string HexOf(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// 256 bytes of card memory that differ from their neighbours and from their offsets.
inline Bytes Pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// The simulated readers in a fresh folder of their own: card memory, reader file and call log,
// with the card object loading the simulated drivers from the build.
class SimReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/guestcard-sim-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    setenv("GUESTCARD_SIM_DIR", dir_.c_str(), 1);
    setenv("GUESTCARD_DRIVER_DIR", GUESTCARD_TEST_DRIVER_DIR, 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char* name) const { return dir_ + "/" + name; }

  void WriteFile(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }
  std::string ReadFile(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteCard(const Bytes& bytes) const { WriteFile("card.bin", {bytes.begin(), bytes.end()}); }
  Bytes ReadCard() const {
    const std::string text = ReadFile("card.bin");
    return {text.begin(), text.end()};
  }
  void WriteIni(const std::string& text) const { WriteFile("reader.ini", text); }

  // The calls logged since the last look; emptying the log also restarts the simulator's call
  // count, which the fault switches go by.
  Lines TakeLog() const {
    std::ifstream in(Path("calls.log"));
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    std::ofstream(Path("calls.log"), std::ios::trunc);
    return lines;
  }

  std::string dir_;
};

}  // namespace testing_support
