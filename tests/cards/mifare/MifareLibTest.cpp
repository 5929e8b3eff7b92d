// MifareLib loaded with dlopen in a temporary working folder and driven over a pseudo-terminal
// against the simulated reader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SerialSim.h"

namespace {

using testing_support::HexText;
using testing_support::SerialSim;
using testing_support::Symbol;
using testing_support::TempWorkFolder;
using Bytes = std::vector<std::uint8_t>;

// Function-pointer table filled by LoadLibrary. Each field's type must match its export, because
// Symbol casts the address to it as is. Only mf_Disconnect returns bool.
struct MifareLib {
  int32_t (*mf_Connect)();
  bool (*mf_Disconnect)();
  int32_t (*mf_ReadSnr)(uint8_t*, int32_t*);
  int32_t (*mf_ReadRfid)(uint8_t*, uint8_t*);
  int32_t (*mf_LoadKey)(uint8_t, uint8_t, const char*);
  int32_t (*mf_ReadBlock)(uint8_t, uint8_t, uint8_t*);
  int32_t (*mf_WriteBlock)(uint8_t, uint8_t, const uint8_t*);
  int32_t (*mf_WriteAccessBlock)(uint8_t, const uint8_t*);
  int32_t (*mf_Halt)();
  int32_t (*mf_Led)(int32_t);
  int32_t (*mf_Beep)(int32_t);
  int32_t (*mf_GetVersion)();
  int32_t (*GetCRC16)(const uint8_t*, uint32_t);
};

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value. It returns nullptr
// so the caller decides whether to stop.
void* LoadLibrary(MifareLib& lib) {
  void* library = dlopen(MIFARELIB_PATH, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  if (!library) return nullptr;
#define LOAD(name) lib.name = Symbol<decltype(lib.name)>(library, #name)
  LOAD(mf_Connect), LOAD(mf_Disconnect), LOAD(mf_ReadSnr), LOAD(mf_ReadRfid), LOAD(mf_LoadKey);
  LOAD(mf_ReadBlock), LOAD(mf_WriteBlock), LOAD(mf_WriteAccessBlock), LOAD(mf_Halt);
  LOAD(mf_Led), LOAD(mf_Beep), LOAD(mf_GetVersion), LOAD(GetCRC16);
#undef LOAD
  return library;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Byte i is (seed + i) mod 256, so Block(0) is 00..0F, and different seeds give different blocks.
Bytes Block(int seed) {
  Bytes b(16);
  for (int i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(seed + i);
  return b;
}

// The reader on COM5 (the fifth device of the port pattern, <folder>/com4).
class MifareLibTest : public ::testing::Test {
 protected:
  // The port pattern is set first and makes COM5 the device com4. The card is 1024 bytes, 16
  // sectors of four 16-byte blocks, with byte i = (i*5+1) mod 256. The library is loaded per test,
  // after TempWorkFolder has made the new folder current, so its INI file lands there.
  void SetUp() override {
    setenv("VOSK_SERIAL_PORTS", (work_.Path() + "/com%d").c_str(), 1);
    Bytes memory(1024);
    for (std::size_t i = 0; i < memory.size(); ++i)
      memory[i] = static_cast<std::uint8_t>(i * 5 + 1);
    sim_.PutCard(memory);
    sim_.Start();
    library_ = LoadLibrary(lib_);
    ASSERT_NE(library_, nullptr);
  }
  // dlclose writes the load counter back to the INI file (see LoadCounterInTheCurrentFolder).
  // library_ is null when a test has already closed it.
  void TearDown() override {
    if (library_) dlclose(library_);
    unsetenv("VOSK_SERIAL_PORTS");
  }
  // mf_Connect's probe frames are dropped so a test's first TakeRequests returns only its own
  // commands.
  void Connect() {
    ASSERT_EQ(lib_.mf_Connect(), 0);
    sim_.TakeRequests();
  }

  // work_ comes first because sim_'s initializer uses its path, and it is destroyed last, after
  // the simulator stops.
  TempWorkFolder work_;
  SerialSim sim_{work_.Path(), "mifare", "com4"};
  void* library_ = nullptr;
  MifareLib lib_{};
};

// Frames are E7, 01, a command byte, two parameter bytes, a data length, the data, a check byte,
// then E8. The check byte is the XOR of E7 through the last data byte, e.g. mf_Halt:
// E7^01^C1^05^00^00 = 22.
TEST_F(MifareLibTest, RequestsAndRepliesByteForByte) {
  Connect();
  const Bytes memory = sim_.Card();
  const Bytes trailer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                         0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes data = Block(0);
  struct Case {
    const char* what;
    std::function<int(std::uint8_t*)> call;
    std::string request;
    int result;
    std::string output;  // the hex of the output bytes after the call
  };
  // Sector and block are cut to their low bits: mf_ReadBlock(0x12, 5) sends 02 01 and returns card
  // bytes 144..159, (2*4+1)*16. mf_LoadKey sends the key type and then the first 12 key characters
  // as ASCII ('F' is 46), dropping the rest. mf_Led keeps the low byte of 0x101, and
  // mf_WriteAccessBlock writes block 3.
  const std::vector<Case> cases = {
      {"mf_ReadSnr",
       [&](std::uint8_t* out) {
         int32_t extra = -1;
         const int r = lib_.mf_ReadSnr(out, &extra);
         out[4] = static_cast<std::uint8_t>(extra);
         return r;
       },
       "E701C10800002FE8", 0, "1122334408"},
      {"mf_ReadRfid", [&](std::uint8_t* out) { return lib_.mf_ReadRfid(out, out + 4); },
       "E701C10A00002DE8", 0, "0A0B0C0D02"},
      {"mf_ReadSnr without buffers",
       [&](std::uint8_t*) { return lib_.mf_ReadSnr(nullptr, nullptr); }, "E701C10800002FE8", 0, ""},
      {"mf_LoadKey: low 4 bits of the sector, low 2 of the key type",
       [&](std::uint8_t*) { return lib_.mf_LoadKey(0x13, 0x06, "FFFFFFFFFFFFextra"); },
       "E701C102030D02" + Repeat("46", 12) + "29E8", 0, ""},
      {"mf_ReadBlock", [&](std::uint8_t* out) { return lib_.mf_ReadBlock(0x12, 0x05, out); },
       "E701C202010027E8", 0, HexText(Bytes(memory.begin() + 144, memory.begin() + 160))},
      {"mf_WriteBlock", [&](std::uint8_t*) { return lib_.mf_WriteBlock(1, 2, data.data()); },
       "E701C3010210" + HexText(data) + "36E8", 0, ""},
      {"mf_WriteBlock: block 0 of another sector",
       [&](std::uint8_t*) { return lib_.mf_WriteBlock(1, 0, data.data()); },
       "E701C3010010" + HexText(data) + "34E8", 0, ""},
      {"mf_WriteAccessBlock",
       [&](std::uint8_t*) { return lib_.mf_WriteAccessBlock(5, trailer.data()); },
       "E701C3050310" + HexText(trailer) + "22E8", 0, ""},
      {"mf_Halt", [&](std::uint8_t*) { return lib_.mf_Halt(); }, "E701C105000022E8", 0, ""},
      {"mf_Led: the low byte", [&](std::uint8_t*) { return lib_.mf_Led(0x101); },
       "E701C90001002EE8", 0, ""},
      {"mf_Beep", [&](std::uint8_t*) { return lib_.mf_Beep(2); }, "E701C90102002CE8", 0, ""},
  };
  // The 0xEE filler lets out[16] catch any write past one block.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(32, 0xEE);
    EXPECT_EQ(c.call(out.data()), c.result);
    EXPECT_EQ(sim_.TakeRequests(), std::vector<std::string>{c.request});
    EXPECT_EQ(out[16], 0xEE);  // nothing past a block
    if (!c.output.empty()) {
      // Compares only as many bytes as the expected hex spells out, two characters per byte.
      EXPECT_EQ(HexText(Bytes(out.begin(), out.begin() + static_cast<long>(c.output.size() / 2))),
                c.output);
    }
  }
  // The written blocks on the card: sector 1 block 2 at (1*4+2)*16 = 96, and sector 5 block 3 at
  // (5*4+3)*16 = 368.
  const Bytes card = sim_.Card();
  EXPECT_EQ(Bytes(card.begin() + (1 * 4 + 2) * 16, card.begin() + (1 * 4 + 3) * 16), data);
  EXPECT_EQ(Bytes(card.begin() + (5 * 4 + 3) * 16, card.begin() + (5 * 4 + 4) * 16), trailer);
}

// Before mf_Connect every command returns 100 and sends nothing.
TEST_F(MifareLibTest, ResultCodes) {
  const Bytes data = Block(7);
  std::uint8_t out[16];
  // Nothing open yet: 100 from every command, nothing sent.
  EXPECT_EQ(lib_.mf_ReadSnr(out, nullptr), 100);
  EXPECT_EQ(lib_.mf_ReadBlock(1, 1, out), 100);
  EXPECT_EQ(lib_.mf_Halt(), 100);
  EXPECT_FALSE(lib_.mf_Disconnect());
  EXPECT_TRUE(sim_.TakeRequests().empty());
  Connect();

  struct Case {
    const char* what;
    std::string control;
    std::function<int()> call;
    int result;
    bool sends;
  };
  // Reads and writes share sector 2 block 1, so the status cases differ only in the simulator's
  // control.
  auto read = [&] { return lib_.mf_ReadBlock(2, 1, out); };
  auto write = [&] { return lib_.mf_WriteBlock(2, 1, data.data()); };
  // Argument errors give 100 before sending: block 0 of sector 0, block 3 through mf_WriteBlock,
  // null pointers, and a key shorter than 12 characters. For reads and writes, B9, B7 and D1 map
  // to 81, 82 and 83, and other statuses pass through. mf_LoadKey maps only D1. mf_Halt, mf_Led
  // and mf_Beep give 83 for each status shown, 00 included. Transport faults, and data too short
  // or too long for its buffer, give 3. A 20 ms delay and a split reply still succeed; 150 ms does
  // not.
  const std::vector<Case> cases = {
      {"block 0 of sector 0", "", [&] { return lib_.mf_WriteBlock(0, 0, data.data()); }, 100,
       false},
      {"block 3 through mf_WriteBlock", "", [&] { return lib_.mf_WriteBlock(4, 3, data.data()); },
       100, false},
      {"no block data", "", [&] { return lib_.mf_WriteBlock(2, 1, nullptr); }, 100, false},
      {"no trailer", "", [&] { return lib_.mf_WriteAccessBlock(2, nullptr); }, 100, false},
      {"no read buffer", "", [&] { return lib_.mf_ReadBlock(2, 1, nullptr); }, 100, false},
      {"a key of 11 characters", "", [&] { return lib_.mf_LoadKey(1, 0, "FFFFFFFFFFF"); }, 100,
       false},
      {"no key", "", [&] { return lib_.mf_LoadKey(1, 0, nullptr); }, 100, false},
      {"no card", "no-card=1", [&] { return lib_.mf_ReadSnr(out, nullptr); }, 80, true},
      {"no ID card", "no-card=1", [&] { return lib_.mf_ReadRfid(out, nullptr); }, 80, true},
      {"B9 reading", "status=B9", read, 81, true},
      {"B7 reading", "status=B7", read, 82, true},
      {"D1 reading", "status=D1", read, 83, true},
      {"another status reading", "status=C0", read, 0xC0, true},
      {"B9 writing", "status=B9", write, 81, true},
      {"B7 writing", "status=B7", write, 82, true},
      {"D1 writing", "status=D1", write, 83, true},
      {"another status writing", "status=42", write, 0x42, true},
      {"key refused", "status=D1", [&] { return lib_.mf_LoadKey(1, 0, "FFFFFFFFFFFF"); }, 83, true},
      {"key: another status", "status=B7", [&] { return lib_.mf_LoadKey(1, 0, "FFFFFFFFFFFF"); },
       0xB7, true},
      {"halt not done", "status=B7", [&] { return lib_.mf_Halt(); }, 83, true},
      {"led not done", "status=D1", [&] { return lib_.mf_Led(1); }, 83, true},
      {"beep not done", "status=00", [&] { return lib_.mf_Beep(1); }, 83, true},
      {"silence", "silent=1", read, 3, true},
      {"a wrong check byte", "bad-check=1", read, 3, true},
      {"noise before the frame", "noise=5", read, 3, true},
      {"a cut reply", "truncate=1", read, 3, true},
      {"a reply too slow", "delay=150", read, 3, true},
      {"a slow reply in time", "delay=20", read, 0, true},
      {"a split reply", "split=30", read, 0, true},
      {"block data shorter than a block",
       "reply=E701C70000021122"
       "10E8",
       read, 3, true},
      {"a card number shorter than 5 bytes",
       "reply=E701BA0000021122"
       "6DE8",
       [&] { return lib_.mf_ReadSnr(out, nullptr); }, 3, true},
      {"a length over the reply buffer", "reply=E701C7000039" + std::string(118, '0'), read, 3,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.Control(c.control);
    EXPECT_EQ(c.call(), c.result);
    // One frame when the command got past its argument checks, none otherwise.
    EXPECT_EQ(sim_.TakeRequests().size(), c.sends ? 1u : 0u);
    // A late reply is the simulator's, not the library's: let it come (and the next command
    // purge it).
    EXPECT_TRUE(sim_.AwaitAllAnswered());
    // The port stays open and the next command gets its own reply.
    sim_.Control("");
    // 0 here shows the fault left the port open.
    EXPECT_EQ(lib_.mf_Halt(), 0);
    // Discards mf_Halt's frame so the next case counts only its own.
    sim_.TakeRequests();
  }
}

TEST_F(MifareLibTest, ConnectProbesEveryPortAndDisconnectSwitchesOff) {
  // COM2 is a silent device, COM3 answers with damage: both are passed over.
  SerialSim silent(work_.Path(), "mifare", "com1"), damaged(work_.Path(), "mifare", "com2");
  silent.Start();
  damaged.Start();
  silent.Control("silent=1");
  damaged.Control("bad-check=1");
  // A reader without a card on COM5 is a reader.
  sim_.Control("no-card=1");
  // com1 and com2 each got one mf_ReadSnr probe and were passed over. A no-card status still marks
  // com4 as the reader.
  EXPECT_EQ(lib_.mf_Connect(), 0);
  EXPECT_EQ(silent.TakeRequests(), std::vector<std::string>{"E701C10800002FE8"});
  EXPECT_EQ(damaged.TakeRequests(), std::vector<std::string>{"E701C10800002FE8"});
  EXPECT_EQ(sim_.TakeRequests(), std::vector<std::string>{"E701C10800002FE8"});
  sim_.Control("");

  // Connecting again closes the port first and finds the same reader.
  EXPECT_EQ(lib_.mf_Connect(), 0);
  sim_.TakeRequests();
  // Disconnect sends two C9 frames, mf_Led and mf_Beep with value 0 (compare C9 00 01 and C9 01 02
  // above), and returns true. A second call finds nothing open and returns false.
  EXPECT_TRUE(lib_.mf_Disconnect());
  EXPECT_EQ(sim_.TakeRequests(),
            (std::vector<std::string>{"E701C90000002FE8", "E701C90100002EE8"}));
  EXPECT_FALSE(lib_.mf_Disconnect());
  EXPECT_EQ(lib_.mf_Halt(), 100);

  sim_.Stop();
  silent.Stop();
  damaged.Stop();
  // With every simulator stopped no port answers, so mf_Connect returns -1.
  EXPECT_EQ(lib_.mf_Connect(), -1);
}

TEST_F(MifareLibTest, LoadCounterInTheCurrentFolder) {
  const std::string ini = work_.Path() + "/MifareLib.ini";
  // SetUp's load raised Count under [LoadCount] in the current folder's MifareLib.ini to 1;
  // dlclose takes it back to 0.
  EXPECT_EQ(SerialSim::Get(ini), "[LoadCount]\nCount=1\n");
  dlclose(library_);
  EXPECT_EQ(SerialSim::Get(ini), "[LoadCount]\nCount=0\n");

  // Other sections and keys stay; unloading at 0 writes 0.
  SerialSim::Put(ini, "[Other]\nCount=9\n[LoadCount]\nName=x\nCount=4\n[Last]\nA=1\n");
  library_ = LoadLibrary(lib_);
  // Reloading raises 4 to 5, and the file keeps its other sections, keys and their order.
  EXPECT_EQ(SerialSim::Get(ini), "[Other]\nCount=9\n[LoadCount]\nName=x\nCount=5\n[Last]\nA=1\n");
  SerialSim::Put(ini, "[LoadCount]\nCount=0\n");
  // Closing with the count already at 0 leaves 0, not a negative number.
  dlclose(library_);
  // Null so TearDown does not close the library a second time.
  library_ = nullptr;
  EXPECT_EQ(SerialSim::Get(ini), "[LoadCount]\nCount=0\n");

  // The counter's section last in the file, without the key: the key goes under its one
  // header, and so it does when the section is empty.
  for (const std::string& section :
       {std::string("[LoadCount]\nName=x\n"), std::string("[LoadCount]\n")}) {
    SCOPED_TRACE(section);
    SerialSim::Put(ini, "[Other]\nA=1\n" + section);
    library_ = LoadLibrary(lib_);
    // Count=1 is appended at the end of the file, under the single [LoadCount] header, both when
    // the section has other keys and when it is empty.
    EXPECT_EQ(SerialSim::Get(ini), "[Other]\nA=1\n" + section + "Count=1\n");
    dlclose(library_);
    library_ = nullptr;
  }
}

TEST_F(MifareLibTest, Crc16AndVersion) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  // 0xBB3D for "123456789" is the check value of CRC-16/ARC (reflected polynomial 0x8005, start
  // value 0).
  EXPECT_EQ(lib_.GetCRC16(abc, 3), 0x9738);
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(lib_.GetCRC16(check, 9), 0xBB3D);
  // Both a zero length and a null pointer give 0.
  EXPECT_EQ(lib_.GetCRC16(abc, 0), 0);
  EXPECT_EQ(lib_.GetCRC16(nullptr, 5), 0);
  // mf_GetVersion returns 1 and writes its version text to stderr, captured here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib_.mf_GetVersion(), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("V1.2.2.3"), std::string::npos);
}

}  // namespace
