// IcLock32 loaded with dlopen and driven over a pseudo-terminal against the simulated reader.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SerialSim.h"

namespace {

using testing_support::HexText;
using testing_support::SerialSim;
using testing_support::Symbol;
using testing_support::TempWorkFolder;
using Bytes = std::vector<std::uint8_t>;

// Function-pointer table for the library's exports, filled once by SetUpTestSuite. Each field's
// type must match its export exactly, because Symbol casts the looked-up address to it as is. The
// char* arguments carry hex text in or out.
struct IcLock32 {
  int (*ic_init)(const char*);
  int (*ic_exit)();
  int (*set_waittime)(int);
  int (*rd_card)(int, int, int, char*);
  int (*wr_card)(int, int, int, char*);
  int (*csc_4442)(const char*);
  int (*wsc_4442)(char*);
  int (*rsc_4442)(char*);
  int (*rd2_4442)(int, int, int, char*);
  int (*wr2_4442)(int, int, int, char*);
  int (*dv_beep)(int);
  int (*power_on)();
  int (*power_off)();
  int (*chk_card)();
  int (*getic_ver)(char*);
  int (*wr_lock)(int, char*);
  int (*rd_lock)(int, char*);
};

// The library is loaded once for the whole suite, while each test gets a new folder and simulator.
// The library keeps its open port from one call to the next, so every test pairs the ic_init in
// SetUp with the ic_exit in TearDown.
class IcLock32Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every symbol the library itself needs at load time, so an unresolved
    // dependency fails here. A failed ASSERT returns from SetUpTestSuite before any export is
    // looked up.
    library_ = dlopen(ICLOCK32_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
// decltype gives Symbol the field's exact pointer type, and #name turns the field name into the
// export name, so each field must be named exactly like its export. The comma operator lets
// several loads share one statement.
#define LOAD(name) lib_.name = Symbol<decltype(lib_.name)>(library_, #name)
    LOAD(ic_init), LOAD(ic_exit), LOAD(set_waittime), LOAD(rd_card), LOAD(wr_card);
    LOAD(csc_4442), LOAD(wsc_4442), LOAD(rsc_4442), LOAD(rd2_4442), LOAD(wr2_4442);
    LOAD(dv_beep), LOAD(power_on), LOAD(power_off), LOAD(chk_card), LOAD(getic_ver);
    LOAD(wr_lock), LOAD(rd_lock);
#undef LOAD
  }
  static void TearDownTestSuite() {
    // Runs once, after the last test's TearDown has already called ic_exit.
    dlclose(library_);
  }

  // Start returns only once the link exists, so ic_init can open it right away. The simulator
  // reads the card file between a request and its reply, so writing the card after Start is early
  // enough.
  void SetUp() override {
    sim_.Start();
    // Byte i is (i*7+3) mod 256, e.g. byte 0x102 is 1809 mod 256 = 0x11. Since 7 is odd, the
    // values only repeat every 256 bytes, so a read from a wrong offset within that span shows up.
    Bytes memory(512);
    for (std::size_t i = 0; i < memory.size(); ++i)
      memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    memory[0x10] = 0xFF;  // the reply escapes both
    memory[0x11] = 0xFE;
    sim_.PutCard(memory);
    // A failed ASSERT ends the test before its body, and TearDown still calls ic_exit.
    ASSERT_EQ(lib_.ic_init(sim_.Link().c_str()), 0);
  }
  void TearDown() override {
    // ic_init ignores a second port while one is open (see PortLifecycle). Without this call, the
    // next test's ic_init would leave the library on this test's stopped simulator.
    lib_.ic_exit();
  }

  // Hex of the 32 bytes at offset, 64 characters, which is what every read fills whatever length
  // was asked. offset + 32 must stay within the card, e.g. 0x102 covers 0x102..0x121.
  static std::string MemoryHex(const Bytes& memory, std::size_t offset) {
    return HexText(Bytes(memory.begin() + static_cast<long>(offset),
                         memory.begin() + static_cast<long>(offset) + 32));
  }

  // Static so they outlive each fixture instance; inline lets them be defined in the class. lib_
  // starts with every pointer null.
  static inline void* library_ = nullptr;
  static inline IcLock32 lib_{};
  // work_ is declared before sim_ because sim_'s initializer uses work_.Path(). Members are
  // destroyed in reverse order, so the simulator stops before its folder is removed.
  TempWorkFolder work_;
  SerialSim sim_{work_.Path(), "iclock"};
};

// Lock data bytes 00..18 (byte 18 = 12), the key byte.
const std::string kLockData = "000102030405060708090A0B0C0D0E0F101112131415161718";
// The same scrambled with 12: data, 00 00, the marker 4C 43 52, key, check byte.
const std::string kLockRecord =
    "12131011161714151A1B18191E1F1C1D0203000106070405"
    "0A"
    "1212"
    "5E5140"
    "12"
    "57";

// Each case starts from an 80-character '#' buffer with its input copied to the front. It then
// checks the return value, the one frame the reader got, and that the expected output and nothing
// else was written.
TEST_F(IcLock32Test, RequestsRepliesAndOutputsByteForByte) {
  const Bytes memory = sim_.Card();
  struct Case {
    const char* what;
    std::function<int(char*)> call;
    std::string input;    // put into the buffer before the call
    std::string request;  // the frame the reader received
    int result;
    std::string output;  // what the buffer holds after the call (only these characters)
  };
  // Frames are FF, a length byte, a check byte, then the payload. The check byte is the XOR of the
  // length and payload bytes: set_waittime(5) gives 02^00^05 = 07, while 0xFD gives FF, which goes
  // out as 00 (FE goes out as 01). Card type travels as its low byte (0x104 as 04) and offsets as
  // two bytes. Hex input in either letter case becomes bytes, and wr_card answers with the 32
  // bytes at its offset after writing.
  const std::vector<Case> cases = {
      {"set_waittime", [](char*) { return lib_.set_waittime(5); }, "", "FF02070005", 0, ""},
      {"check byte FF is sent as 00", [](char*) { return lib_.set_waittime(0xFD); }, "",
       "FF020000FD", 0, ""},
      {"check byte FE is sent as 01", [](char*) { return lib_.set_waittime(0xFC); }, "",
       "FF020100FC", 0, ""},
      {"rd_card, length 8 still 64 characters",
       [](char* b) { return lib_.rd_card(4, 0x0102, 8, b); }, "", "FF050B0104010208", 0,
       MemoryHex(memory, 0x102)},
      {"rd_card, FF and FE in the reply", [](char* b) { return lib_.rd_card(0x104, 0x10, 32, b); },
       "", "FF05300104001020", 0, MemoryHex(memory, 0x10)},
      {"rd2_4442", [](char* b) { return lib_.rd2_4442(6, 0, 32, b); }, "", "FF05250606000020", 0,
       MemoryHex(memory, 0)},
      {"wr_card sends FF and FE unescaped, answers with the data read back",
       [](char* b) { return lib_.wr_card(5, 0x40, 2, b); }, "FFfe", "FF07430205004002FFFE", 0,
       "FFFE" + MemoryHex(memory, 0x42).substr(0, 60)},
      {"wr2_4442", [](char* b) { return lib_.wr2_4442(7, 0x0200, 1, b); }, "ab",
       "FF06AE0707020001AB", 0, "AB" + std::string(62, '0')},
      {"rsc_4442", [](char* b) { return lib_.rsc_4442(b); }, "", "FF010405", 0, "FFFFFF"},
      {"csc_4442", [](char* b) { return lib_.csc_4442(b); }, "FFFFFF", "FF04F803FFFFFF", 0, ""},
      {"csc_4442 with a wrong code: the reader's result", [](char* b) { return lib_.csc_4442(b); },
       "000000", "FF040703000000", 2, ""},
      {"wsc_4442", [](char* b) { return lib_.wsc_4442(b); }, "123456", "FF047004123456", 0,
       "123456"},
      {"dv_beep", [](char*) { return lib_.dv_beep(10); }, "", "FF0200080A", 0, ""},
      {"power_on", [](char*) { return lib_.power_on(); }, "", "FF010809", 0, ""},
      {"power_off", [](char*) { return lib_.power_off(); }, "", "FF010B0A", 0, ""},
      {"chk_card", [](char*) { return lib_.chk_card(); }, "", "FF010A0B", 0, ""},
      {"getic_ver", [](char* b) { return lib_.getic_ver(b); }, "", "FF010D0C", 0, "0102FEFF"},
      {"wr_lock at 128 for card type 7", [](char* b) { return lib_.wr_lock(7, b); }, kLockData,
       "FF2585070700802"
       "0" +
           kLockRecord,
       0, kLockData},
      {"rd_lock at 128 for card type 7", [](char* b) { return lib_.rd_lock(7, b); }, "",
       "FF05A406070080"
       "20",
       0, kLockData},
      {"wr_lock at 0 for card type 4", [](char* b) { return lib_.wr_lock(4, b); }, kLockData,
       "FF2506070400002"
       "0" +
           kLockRecord,
       0, kLockData},
      {"rd_lock at 0 for card type 6", [](char* b) { return lib_.rd_lock(6, b); }, "",
       "FF05250606000020", 0, kLockData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // '#' marks characters the call never touched; 80 leaves room past the longest output of 64
    // characters.
    std::string buffer(80, '#');
    // The input is followed by '#' instead of a terminating zero, so a case passes only if the
    // call reads no more characters than its arguments call for.
    buffer.replace(0, c.input.size(), c.input);
    EXPECT_EQ(c.call(buffer.data()), c.result);
    // TakeRequests empties the log, so each case sees only its own frame, and exactly one frame
    // per call is expected.
    EXPECT_EQ(sim_.TakeRequests(), std::vector<std::string>{c.request});
    // Cases with an empty output skip the buffer check entirely.
    if (!c.output.empty()) {
      EXPECT_EQ(buffer.substr(0, c.output.size()), c.output);
      // No terminating zero, nothing written past the output.
      EXPECT_EQ(buffer.substr(c.output.size()), std::string(80 - c.output.size(), '#'));
    }
  }
}

// wr_lock stores a 32-byte record at card offset 128 for type 7, with each of the 25 data bytes
// XORed with key byte 18 (0x12), e.g. 01 becomes 13.
TEST_F(IcLock32Test, LockRecordOnTheCardIsScrambledWithByte18) {
  std::string buffer = kLockData;
  ASSERT_EQ(lib_.wr_lock(7, buffer.data()), 0);
  const Bytes card = sim_.Card();
  // Card bytes 128..159, the whole record.
  const Bytes record(card.begin() + 128, card.begin() + 160);
  EXPECT_EQ(HexText(record), kLockRecord);
  // Byte 18 holds the key XORed with itself, 0x12^0x12 = 0x00; the key appears plain at byte 30.
  EXPECT_EQ(record[18], 0x00);

  // A record with a wrong marker and check byte is read without complaint.
  Bytes damaged = card;
  // Byte 27 is the first marker byte and byte 31 the check byte; flipping one bit in each damages
  // both.
  damaged[128 + 27] ^= 0x01;
  damaged[128 + 31] ^= 0x80;
  sim_.PutCard(damaged);
  // Exactly 50 characters, the 25 lock bytes as hex; equality shows all of them were overwritten
  // with the unscrambled data.
  std::string out(50, ' ');
  EXPECT_EQ(lib_.rd_lock(7, out.data()), 0);
  EXPECT_EQ(out, kLockData);
}

// Codes seen here are 12 for card type, 5 for offset, 6 for length, 7 for hex text and 4 for a
// missing output buffer. The order follows from cases that break several arguments at once:
// rd_card(3, -1, 99) gives 12 rather than 5 or 6, and the offset cases also carry length 99 yet
// give 5.
TEST_F(IcLock32Test, ArgumentErrorsInTheirOrderSendNothing) {
  struct Case {
    const char* what;
    std::function<int(char*)> call;
    std::string input;
    int result;
  };
  // Only the low byte of card type and length is checked: 0x408 is refused as 8, and 0x121 as 33.
  // The types accepted across these tests are 4 to 7.
  const std::vector<Case> cases = {
      {"card type 3", [](char* b) { return lib_.rd_card(3, -1, 99, b); }, "", 12},
      {"card type low byte 8", [](char* b) { return lib_.rd2_4442(0x408, 0, 8, b); }, "", 12},
      {"wr_card card type 0", [](char* b) { return lib_.wr_card(0, 0, 1, b); }, "00", 12},
      {"wr2 card type 9", [](char* b) { return lib_.wr2_4442(9, 0, 1, b); }, "00", 12},
      {"wr_lock card type 8", [](char* b) { return lib_.wr_lock(8, b); }, kLockData, 12},
      {"rd_lock card type 3", [](char* b) { return lib_.rd_lock(3, b); }, "", 12},
      {"offset 0x10000", [](char* b) { return lib_.rd_card(4, 0x10000, 99, b); }, "", 5},
      {"negative offset", [](char* b) { return lib_.wr_card(4, -1, 99, b); }, "zz", 5},
      {"length 33", [](char* b) { return lib_.rd_card(4, 0, 33, b); }, "", 6},
      {"length low byte 33", [](char* b) { return lib_.wr2_4442(4, 0, 0x121, b); }, "zz", 6},
      {"the letter g", [](char* b) { return lib_.wr_card(4, 0, 2, b); }, "0g00", 7},
      {"hex text shorter than the length", [](char* b) { return lib_.wr_card(4, 0, 3, b); }, "0102",
       7},
      {"a null hex text", [](char*) { return lib_.wr_card(4, 0, 1, nullptr); }, "", 7},
      {"security code of 5 digits", [](char* b) { return lib_.csc_4442(b); }, "12345", 7},
      {"new security code not hex", [](char* b) { return lib_.wsc_4442(b); }, "12345x", 7},
      {"lock data of 49 digits", [](char* b) { return lib_.wr_lock(4, b); },
       kLockData.substr(0, 49), 7},
      {"no output buffer", [](char*) { return lib_.getic_ver(nullptr); }, "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike the first test, the input is followed by zeros, so hex text shorter than the length
    // ends at a terminating zero and is refused with 7.
    std::string buffer = c.input + std::string(80, '\0');
    EXPECT_EQ(c.call(buffer.data()), c.result);
    EXPECT_TRUE(sim_.TakeRequests().empty());
  }
}

// Each case sets one simulator fault and checks the result and whether the first buffer character
// changed. It then clears the fault and requires power_on to succeed.
TEST_F(IcLock32Test, ReaderFaultsAndReplies) {
  struct Case {
    const char* what;
    std::string control;
    std::function<int(char*)> call;
    int result;
    bool output;  // the buffer was written
  };
  auto rd = [](char* b) { return lib_.rd_card(4, 0, 32, b); };
  // Noise, delay and split replies still succeed. A cut-off reply, one of another type, or one
  // with no FF to synchronise on gives 4 and leaves the buffer alone. getic_ver maps an unexpected
  // type to 11 and passes a status (09) through. chk_card uses only the first 100 bytes of an
  // over-long reply and returns its status 06.
  const std::vector<Case> cases = {
      {"noise before the frame", "noise=40", rd, 0, true},
      {"a slow reader", "delay=60", rd, 0, true},
      {"a split reply", "split=40", rd, 0, true},
      {"the reader's result with data", "status=07", rd, 7, true},
      {"the reader's result as a status", "no-card=1", rd, 1, false},
      {"silence", "silent=1", rd, 4, false},
      {"truncated data", "truncate=3", rd, 4, false},
      {"an escape cut off at the end", "reply=FF0000FF210000" + std::string(62, 'A') + "FE", rd, 4,
       false},
      {"a reply of another type", "reply=FF0000FF050000", rd, 4, false},
      {"no FF in the reply", "reply=FF0000000102030405", rd, 4, false},
      {"getic_ver: another type", "reply=FF0000FF210000" + std::string(64, '1'),
       [](char* b) { return lib_.getic_ver(b); }, 11, false},
      {"getic_ver: a status", "reply=FF0000FF010009", [](char* b) { return lib_.getic_ver(b); }, 9,
       false},
      {"a reply longer than the buffer: the first 100 bytes count",
       "reply=FF0000FF010006" + std::string(300, 'E'), [](char*) { return lib_.chk_card(); }, 6,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.Control(c.control);
    std::string buffer(80, '#');
    EXPECT_EQ(c.call(buffer.data()), c.result);
    // true means the library wrote at least the first character.
    EXPECT_EQ(buffer[0] != '#', c.output);
    // Whatever came before, the next command gets its own reply.
    sim_.Control("");
    EXPECT_EQ(lib_.power_on(), 0);
  }
}

TEST_F(IcLock32Test, CommandsTakeTheProtocolWaits) {
  using Clock = std::chrono::steady_clock;
  // Returns the call's result and its duration in whole milliseconds, measured on steady_clock so
  // clock adjustments cannot skew it.
  auto timed = [](auto call) {
    const auto start = Clock::now();
    const int result = call();
    return std::make_pair(
        result,
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  // At least the two settling waits, also when the reader answers at once; not the command's
  // 4000 ms when the reply is there, nor when nothing came by the first settling wait.
  auto [ok, okMs] = timed([] { return lib_.chk_card(); });
  EXPECT_EQ(ok, 0);
  // The two settling waits take 200 ms or more even for an immediate reply; the 2000 ms ceiling
  // rules out the 4000 ms command wait.
  EXPECT_GE(okMs, 200);
  EXPECT_LT(okMs, 2000);
  sim_.Control("silent=1");
  auto [silent, silentMs] = timed([] { return lib_.chk_card(); });
  EXPECT_EQ(silent, 4);
  // With silence the command gives up with 4 after the first settling wait, 100 ms or more,
  // instead of waiting out its own timeout.
  EXPECT_GE(silentMs, 100);
  EXPECT_LT(silentMs, 2000);
  // Synchronised but the rest never comes: the command's own wait (1000 ms for power_off).
  sim_.Control("reply=FF0000FF01");
  auto [cut, cutMs] = timed([] { return lib_.power_off(); });
  EXPECT_EQ(cut, 4);
  // The 1200 ms floor allows for power_off's 1000 ms on top of the two settling waits.
  EXPECT_GE(cutMs, 1200);
  EXPECT_LT(cutMs, 3000);
}

TEST_F(IcLock32Test, PortLifecycle) {
  // ic_init keeps the first port.
  SerialSim other(work_.Path(), "iclock", "other");
  other.Start();
  // Returns 0 although the port does not change: the power_on frame reaches sim_, and other sees
  // nothing.
  EXPECT_EQ(lib_.ic_init(other.Link().c_str()), 0);
  EXPECT_EQ(lib_.power_on(), 0);
  EXPECT_EQ(sim_.TakeRequests().size(), 1u);
  EXPECT_TRUE(other.TakeRequests().empty());

  // Closed: commands fail without sending; a port that cannot open is 4.
  EXPECT_EQ(lib_.ic_exit(), 0);
  // With no port open, commands give 4 without sending. Failed opens also give 4: a missing
  // device, COM0 and a null name.
  EXPECT_EQ(lib_.power_on(), 4);
  EXPECT_EQ(lib_.ic_init((work_.Path() + "/missing").c_str()), 4);
  EXPECT_EQ(lib_.ic_init("COM0"), 4);
  EXPECT_EQ(lib_.ic_init(nullptr), 4);

  // "COM n" is the n-th device of the port pattern.
  setenv("VOSK_SERIAL_PORTS", (work_.Path() + "/tty%d").c_str(), 1);
  SerialSim com3(work_.Path(), "iclock", "tty2");
  com3.Start();
  EXPECT_EQ(lib_.ic_init("COM3"), 0);
  EXPECT_EQ(lib_.chk_card(), 0);
  EXPECT_EQ(com3.TakeRequests(), std::vector<std::string>{"FF010A0B"});
  lib_.ic_exit();
  // The C++ literal is \\.\com3; this prefixed, lower-case form names the same device and is
  // accepted. TearDown's ic_exit closes it.
  EXPECT_EQ(lib_.ic_init("\\\\.\\com3"), 0);
  // Removed so that COM names in later tests are not resolved through this pattern.
  unsetenv("VOSK_SERIAL_PORTS");
}

}  // namespace
