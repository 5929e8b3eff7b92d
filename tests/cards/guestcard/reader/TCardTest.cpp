#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "DriverLibrary.h"
#include "FromProgramFolder.h"
#include "SimReaderFixture.h"

namespace {

using guestcard::TCard;
using testing_support::Bytes;
using testing_support::HexOf;
using testing_support::Lines;
using testing_support::Pattern;

constexpr const char* kPsc = "E2581D9A36C0";

// Mifare card memory that holds `image` in its data blocks (every block but the sector
// trailers), with key A of every sector set to `key`.
Bytes MifareMemory(const Bytes& image, const guestcard::MifareKey& key) {
  Bytes memory = Pattern(1024, 91);
  std::size_t at = 0;
  for (int block = 0; block < 64; ++block) {
    if (block % 4 == 3) {
      std::copy(key.begin(), key.end(), memory.begin() + block * 16);
    } else {
      for (int i = 0; i < 16 && at < image.size(); ++i) memory[block * 16 + i] = image[at++];
    }
  }
  return memory;
}

Bytes MifareImage(const Bytes& memory) {
  Bytes image;
  for (int block = 0; block < 64 && image.size() < 256; ++block)
    if (block % 4 != 3) image.insert(image.end(), &memory[block * 16], &memory[block * 16 + 16]);
  return image;
}

struct ReaderCase {
  const char* name;
  int readerType;
  int port;
  int cardType;
  const char* ini;
  Lines open, ready, present;
  std::optional<Lines> read;  // Mifare transfers are spelt out in MifareTest
  Lines psc;
  std::optional<Lines> write;  // "{hex}" stands for the bytes written
  Lines finish, close;
};

class TCardTest : public testing_support::SimReaderTest {};

// One full pass per reader and card type: the calls each step makes, with their arguments, and
// the card memory they read and leave.
TEST_F(TCardTest, EachReaderTypeDrivesItsDriver) {
  const std::vector<ReaderCase> cases = {
      {"Lkic32 SLE4442 on COM3",
       1,
       3,
       16,
       "",
       {"IC_InitComm_Baud 2 38400"},
       {"IC_Status 2"},
       {"IC_InitType 2 16", "IC_Down 2"},
       Lines{"IC_Read 2 0 256 *"},
       {"IC_CheckPass_SLE4442hex 2 E2581D9"},
       Lines{"IC_Write 2 32 224 {hex}"},
       {"IC_Down 2"},
       {"IC_ExitComm 2"}},
      {"Lkic32 SLE4428 on COM1: handle 0",
       1,
       1,
       4,
       "",
       {"IC_InitComm_Baud 0 38400"},
       {"IC_Status 0"},
       {"IC_InitType 0 4", "IC_Down 0"},
       Lines{"IC_Read 0 0 256 *"},
       {"IC_CheckPass_SLE4428hex 0 E2581D9"},
       Lines{"IC_Write 0 32 224 {hex}"},
       {"IC_Down 0"},
       {"IC_ExitComm 0"}},
      {"hnic32 SLE4442",
       3,
       2,
       2,
       "",
       {"com_open 2", "com_test 5"},
       {"com_test 5"},
       {"icc_type_set 5 2", "icc_power_on 5", "icc_testcard 5"},
       Lines{"icc_read 5 * 0 256"},
       {"icc_password 5 E2581D9 6"},
       Lines{"icc_write 5 {hex} 32 224"},
       {"icc_power_off 5"},
       {"com_close 5"}},
      {"hnic32 SLE4428",
       3,
       4,
       3,
       "",
       {"com_open 4", "com_test 5"},
       {"com_test 5"},
       {"icc_type_set 5 3", "icc_power_on 5", "icc_testcard 5"},
       Lines{"icc_read 5 * 0 256"},
       {"icc_password 5 E2581D9 4"},
       Lines{"icc_write 5 {hex} 32 224"},
       {"icc_power_off 5"},
       {"com_close 5"}},
      {"MWIC_32 SLE4442 on COM3 opens the first port",
       6,
       3,
       2,
       "",
       {"auto_init 0 9600"},
       {"get_status 9 *"},
       {"chk_4442 9"},
       Lines{"srd_4442 9 0 256 *"},
       {"asc_hex E2581D * 6", "csc_4442 9 3 E2581D"},
       Lines{"swr_4442 9 32 224 {hex}"},
       {"turn_off 9"},
       {"ic_exit 9"}},
      // The code is not presented to an SLE4428 card on this reader.
      {"MWIC_32 SLE4428",
       6,
       1,
       3,
       "write_needs_psc=0\n",
       {"auto_init 0 9600"},
       {"get_status 9 *"},
       {"chk_4442 9"},
       Lines{"srd_4442 9 0 256 *"},
       {},
       Lines{"swr_4442 9 32 224 {hex}"},
       {"turn_off 9"},
       {"ic_exit 9"}},
      {"iccrf Mifare on COM2",
       4,
       2,
       8,
       "",
       {"rf_init 1 9600", "rf_beep 7 10"},
       {"rf_get_status 7 *"},
       {"rf_card 7 0 *"},
       std::nullopt,
       {},
       std::nullopt,
       {"rf_beep 7 10"},
       {"rf_exit 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool mifare = c.readerType == 4;
    const Bytes image = Pattern(256, c.readerType);
    const Bytes memory = mifare ? MifareMemory(image, guestcard::kDefaultMifareKeyA) : image;
    WriteCard(memory);
    WriteIni(c.ini);
    TakeLog();
    TCard card;
    card.SetOperationState(guestcard::kStateReading);

    EXPECT_EQ(card.Open(c.readerType, c.port, c.cardType), 0);
    EXPECT_EQ(TakeLog(), c.open);
    EXPECT_TRUE(card.ReaderReady());
    EXPECT_EQ(TakeLog(), c.ready);
    EXPECT_TRUE(card.CardPresent());
    EXPECT_EQ(TakeLog(), c.present);
    if (mifare) {
      EXPECT_EQ(HexOf(card.MifareSerial().data(), 4), HexOf(memory.data(), 4));
    }

    Bytes read(256);
    EXPECT_TRUE(card.ReadRaw(read.data(), 0, 256));
    EXPECT_EQ(read, image);
    if (c.read) {
      EXPECT_EQ(TakeLog(), *c.read);
    }
    TakeLog();

    EXPECT_EQ(card.PresentPsc(kPsc), 0);
    EXPECT_EQ(card.LastPscText(), kPsc);
    EXPECT_EQ(TakeLog(), c.psc);

    const Bytes written = Pattern(224, 200);
    EXPECT_TRUE(card.WriteRaw(written.data(), 32, 224));
    if (c.write) {
      Lines expected = *c.write;
      for (auto& line : expected) line.replace(line.find("{hex}"), 5, HexOf(written.data(), 224));
      EXPECT_EQ(TakeLog(), expected);
    }
    TakeLog();
    Bytes after = image;
    std::copy(written.begin(), written.end(), after.begin() + 32);
    EXPECT_EQ(mifare ? MifareImage(ReadCard()) : ReadCard(), after);

    EXPECT_TRUE(card.Finish());
    EXPECT_EQ(TakeLog(), c.finish);
    EXPECT_EQ(card.Close(), 0);
    EXPECT_FALSE(card.Opened());
    EXPECT_EQ(TakeLog(), c.close);
  }
}

struct PscCase {
  const char* name;
  int readerType;
  int cardType;
  const char* text;
  bool accepted;
  Lines calls;
  const char* errorsLeft;  // psc_errors in the reader file afterwards ("" untouched)
};

TEST_F(TCardTest, SecurityCodeGoesToTheCallOfTheCardType) {
  const std::vector<PscCase> cases = {
      {"Lkic32 other card type", 1, 8, kPsc, false, {}, ""},
      {"hnic32 other card type", 3, 16, kPsc, false, {}, ""},
      {"iccrf any card type", 4, 2, "nonsense", true, {}, ""},
      {"MWIC_32 other than SLE4442", 6, 16, "nonsense", true, {}, ""},
      {"SLE4428 checks two bytes",
       1,
       4,
       "E258FFF",
       true,
       {"IC_CheckPass_SLE4428hex 0 E258FFF"},
       ""},
      {"SLE4442 checks three bytes",
       1,
       16,
       "E258FFF",
       false,
       {"IC_CheckPass_SLE4442hex 0 E258FFF"},
       "2"},
      {"hnic32 wrong code", 3, 2, "E2581E9A36C0", false, {"icc_password 5 E2581E9 6"}, "2"},
      {"MWIC_32 lower-case hex",
       6,
       2,
       "e2581d9a36c0",
       true,
       {"asc_hex e2581d * 6", "csc_4442 9 3 E2581D"},
       ""},
      {"MWIC_32 wrong code",
       6,
       2,
       "E2581C",
       false,
       {"asc_hex E2581C * 6", "csc_4442 9 3 E2581C"},
       "2"},
      {"MWIC_32 code too short to convert", 6, 2, "E258", false, {"asc_hex E258 * 6"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCard(Pattern(c.readerType == 4 ? 1024 : 256, 1));
    WriteIni("");
    TCard card;
    ASSERT_EQ(card.Open(c.readerType, 1, c.cardType), 0);
    ASSERT_TRUE(c.readerType == 4 || card.CardPresent());
    TakeLog();
    EXPECT_EQ(card.PresentPsc(c.text) == 0, c.accepted);
    EXPECT_EQ(card.LastPscText(), c.text);
    EXPECT_EQ(TakeLog(), c.calls);
    const std::string ini = ReadFile("reader.ini");
    EXPECT_EQ(ini, *c.errorsLeft ? std::string("psc_errors=") + c.errorsLeft + "\n" : "");
  }
}

// The card's error counter: each wrong code uses up a try, the right code restores them, and
// once none is left the right code is refused too. Without the code the card takes no write.
TEST_F(TCardTest, SecurityCodeErrorCounterLocksTheCard) {
  const Bytes image = Pattern(256, 3);
  WriteCard(image);
  WriteIni("psc_errors=2\n");
  TCard card;
  ASSERT_EQ(card.Open(3, 1, 2), 0);
  ASSERT_TRUE(card.CardPresent());
  const Bytes bytes(16, 0xAA);
  EXPECT_FALSE(card.WriteRaw(bytes.data(), 32, 16));
  EXPECT_NE(card.PresentPsc("000000"), 0);
  EXPECT_EQ(ReadFile("reader.ini"), "psc_errors=1\n");
  EXPECT_EQ(card.PresentPsc(kPsc), 0);
  EXPECT_EQ(ReadFile("reader.ini"), "psc_errors=3\n");
  for (int i = 0; i < 3; ++i) EXPECT_NE(card.PresentPsc("000000"), 0);
  EXPECT_EQ(ReadFile("reader.ini"), "psc_errors=0\n");
  EXPECT_NE(card.PresentPsc(kPsc), 0);
  EXPECT_FALSE(card.WriteRaw(bytes.data(), 32, 16));
  EXPECT_EQ(ReadCard(), image);
}

// A reader that is not ready, and no card on a ready reader, for each reader type. The 16-bit
// readings of Lkic32's status are part of it: the simulator answers 0xFFFF.
TEST_F(TCardTest, ReaderNotReadyAndNoCard) {
  struct Case {
    int readerType, cardType;
    const char* notReady;
  };
  const std::vector<Case> cases = {{1, 16, "ready=0"},
                                   {3, 2, "ready=0"},
                                   {4, 8, "ready=0"},
                                   {4, 8, "status_text=OTHER READER"},
                                   {6, 2, "ready=0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.readerType) + " " + c.notReady);
    WriteCard(Pattern(c.readerType == 4 ? 1024 : 256, 1));
    WriteIni("");
    TCard card;
    ASSERT_EQ(card.Open(c.readerType, 1, c.cardType), 0);
    EXPECT_TRUE(card.ReaderReady());
    EXPECT_TRUE(card.CardPresent());
    WriteIni(c.notReady);
    EXPECT_FALSE(card.ReaderReady());
    WriteIni("present=0");
    EXPECT_TRUE(card.ReaderReady());
    EXPECT_FALSE(card.CardPresent());
    Bytes read(256);
    EXPECT_FALSE(card.ReadRaw(read.data(), 0, 256));
  }
  // hnic32 tests the reader when it opens it.
  WriteIni("ready=0");
  TCard card;
  EXPECT_EQ(card.Open(3, 1, 2), 1);
  EXPECT_FALSE(card.Opened());
}

TEST_F(TCardTest, ReadAndWriteRefuseOtherCardTypesAndClosedReaders) {
  WriteCard(Pattern(256, 1));
  Bytes buffer(256);
  for (const auto& [readerType, cardType] :
       std::vector<std::pair<int, int>>{{1, 2}, {1, 8}, {3, 4}, {3, 16}, {6, 8}, {6, 16}, {4, 2}}) {
    SCOPED_TRACE(std::to_string(readerType) + "/" + std::to_string(cardType));
    TCard card;
    ASSERT_EQ(card.Open(readerType, 1, cardType), 0);
    TakeLog();
    EXPECT_FALSE(card.ReadRaw(buffer.data(), 0, 256));
    EXPECT_FALSE(card.WriteRaw(buffer.data(), 32, 224));
    EXPECT_EQ(TakeLog(), Lines{});
  }
  TakeLog();  // the last reader's close
  TCard closed;
  EXPECT_FALSE(closed.ReaderReady());
  EXPECT_FALSE(closed.CardPresent());
  EXPECT_FALSE(closed.ReadRaw(buffer.data(), 0, 16));
  EXPECT_NE(closed.PresentPsc(kPsc), 0);
  EXPECT_EQ(closed.Close(), 0);
  EXPECT_EQ(TakeLog(), Lines{});
  // Ranges outside the 256-byte contact card never reach the driver.
  TCard card;
  ASSERT_EQ(card.Open(1, 1, 16), 0);
  TakeLog();
  EXPECT_FALSE(card.ReadRaw(buffer.data(), 200, 57));
  EXPECT_FALSE(card.ReadRaw(buffer.data(), -1, 16));
  EXPECT_FALSE(card.ReadRaw(buffer.data(), 0, 0));
  EXPECT_EQ(TakeLog(), Lines{});
}

// A missing driver, a file that is no library, a library without the driver's functions and
// an unknown reader type all fail to open with 1, without a call.
TEST_F(TCardTest, MissingDriverIsResultOne) {
  const std::string drivers = dir_ + "/drivers";
  std::filesystem::create_directory(drivers);
  setenv("GUESTCARD_DRIVER_DIR", drivers.c_str(), 1);
  WriteCard(Pattern(256, 1));
  for (int readerType : {1, 3, 4, 6, 5}) {
    TCard card;
    EXPECT_EQ(card.Open(readerType, 1, 2), 1) << readerType;
    EXPECT_FALSE(card.Opened());
  }
  std::ofstream(drivers + "/libLkic32.so") << "not a library";
  std::filesystem::copy_file(std::string(GUESTCARD_TEST_DRIVER_DIR) + "/libhnic32.so",
                             drivers + "/libMWIC_32.so");
  TCard card;
  EXPECT_EQ(card.Open(1, 1, 16), 1);
  EXPECT_EQ(card.Open(6, 1, 2), 1);
  EXPECT_EQ(TakeLog(), Lines{});
  // Once the driver is there, the same card object opens it.
  std::filesystem::copy_file(std::string(GUESTCARD_TEST_DRIVER_DIR) + "/libLkic32.so",
                             drivers + "/libLkic32.so",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(card.Open(1, 1, 16), 0);
}

TEST_F(TCardTest, DriversAreLookedForBesideTheLibraryWithoutTheVariable) {
  EXPECT_EQ(guestcard::DriverFolder(), GUESTCARD_TEST_DRIVER_DIR);
  unsetenv("GUESTCARD_DRIVER_DIR");
  const auto self = std::filesystem::canonical("/proc/self/exe").parent_path();
  EXPECT_EQ(std::filesystem::canonical(guestcard::DriverFolder()), self);
}

// Another library in the global scope with some of the same names does not stand in for the
// driver: its functions are looked up through the driver's own handle.
TEST_F(TCardTest, DriverFunctionsComeFromTheDriverItself) {
  void* decoy = dlopen(GUESTCARD_TEST_DECOY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(decoy, nullptr);
  const Bytes image = Pattern(256, 9);
  WriteCard(image);
  {
    TCard card;
    ASSERT_EQ(card.Open(1, 1, 16), 0);
    EXPECT_TRUE(card.ReaderReady());
    Bytes read(256);
    EXPECT_TRUE(card.ReadRaw(read.data(), 0, 256));
    EXPECT_EQ(read, image);
  }
  dlclose(decoy);
}

}  // namespace
