#include "SimReaderFixture.h"

namespace {

using guestcard::TCard;
using testing_support::Bytes;
using testing_support::Lines;
using testing_support::Pattern;

class TCardFaultTest : public testing_support::SimReaderTest {};

// The simulator's fault switches, each seen through the card object on an Lkic32 reader. The
// calls are counted from an empty log: 1 open, 2 status, 3-4 card present, 5 read, 6 security
// code, 7 write.
TEST_F(TCardFaultTest, SwitchesShowThroughTheCardObject) {
  struct Case {
    const char* name;
    const char* ini;
    bool read, psc, write;
    int newBytes;  // how many of the written bytes the card holds afterwards
  };
  const std::vector<Case> cases = {
      {"no fault", "", true, true, true, 64},
      {"torn write: 5 bytes, then an error", "torn_write=1\ntorn_bytes=5", true, true, false, 5},
      {"lost write: success, nothing written", "lost_write=1", true, true, true, 0},
      {"the 5th call fails", "fail_call=5", false, true, true, 64},
      {"the first IC_Write fails", "fail_name=IC_Write\nfail_call=1", true, true, false, 0},
      {"card removed after 4 calls", "remove_after=4", false, false, false, 0},
      {"protected bytes", "protected=0-31,90", true, true, false, 0},
  };
  const Bytes image = Pattern(256, 5);
  const Bytes written = Pattern(64, 77);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCard(image);
    WriteIni(c.ini);
    TakeLog();
    TCard card;
    ASSERT_EQ(card.Open(1, 1, 16), 0);
    ASSERT_TRUE(card.ReaderReady());
    ASSERT_TRUE(card.CardPresent());
    Bytes read(256);
    EXPECT_EQ(card.ReadRaw(read.data(), 0, 256), c.read);
    EXPECT_EQ(card.PresentPsc("E2581D9A36C0") == 0, c.psc);
    EXPECT_EQ(card.WriteRaw(written.data(), 32, 64), c.write);
    Bytes expected = image;
    std::copy(written.begin(), written.begin() + c.newBytes, expected.begin() + 32);
    EXPECT_EQ(ReadCard(), expected);
    EXPECT_EQ(TakeLog().size(), 7u);
  }
}

// A reader that does not open, for each type: rf_init's -130 comes as the 16-bit 0xFF7E, and
// hnic32 finds out only when it tests the port.
TEST_F(TCardFaultTest, FailingOpenIsResultOne) {
  WriteIni("fail_call=1");
  for (int readerType : {1, 3, 4, 6}) {
    TakeLog();
    TCard card;
    EXPECT_EQ(card.Open(readerType, 1, 2), 1) << readerType;
    EXPECT_FALSE(card.Opened());
    EXPECT_EQ(card.Close(), 0);
  }
}

TEST_F(TCardFaultTest, MifareFinishBeepsByOperationState) {
  const std::vector<std::pair<int, Lines>> cases = {{0, {"rf_beep 7 10"}},
                                                    {1, {"rf_beep 7 40"}},
                                                    {2, {"rf_beep 7 10"}},
                                                    {3, {"rf_beep 7 40"}},
                                                    {4, {"rf_beep 7 40"}},
                                                    {5, {"rf_beep 7 40"}},
                                                    {6, {"rf_beep 7 10"}},
                                                    {7, {}},
                                                    {8, {}}};
  WriteCard(Pattern(1024, 1));
  TCard card;
  ASSERT_EQ(card.Open(4, 1, 8), 0);
  for (const auto& [state, beep] : cases) {
    TakeLog();
    card.SetOperationState(static_cast<std::uint8_t>(state));
    EXPECT_TRUE(card.Finish()) << state;
    EXPECT_EQ(TakeLog(), beep) << state;
  }
}

}  // namespace
