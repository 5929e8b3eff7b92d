#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GuestCard.h"
#include "SimReaderFixture.h"
#include "TestDatabase.h"
#include "image/CardImage.h"
#include "image/CardTestCards.h"

namespace guestcard_lib_test {

using namespace guestcard;
using testing_support::Lines;

constexpr std::int32_t kGroup = 7;
constexpr const char* kPassword = "pw123";

// One simulated hnic32 reader with an SLE4442 card of group 7 ("C0001", 123.45 yuan, 77 points,
// user key 1A2B3C), its account in a fresh card database, and the library connected to both
// through its C interface.
class GuestCardTest : public testing_support::SimReaderTest {
 public:  // the tables of cases set up through these
  using SimReaderTest::Path;
  using SimReaderTest::TakeLog;
  using SimReaderTest::WriteIni;

  void SetUp() override {
    SimReaderTest::SetUp();
    setenv("GUESTCARD_UDL", Path("card.udl").c_str(), 1);
    ASSERT_EQ(chdir(dir_.c_str()), 0);  // the SQL log goes beside the card
    db_ = std::make_unique<testing_support::TestDatabase>("guestcard_template");
    std::ofstream(Path("card.udl")) << db_->ConnInfo() << "\n";
    Sql("INSERT INTO SysConfig (ID, I, S) VALUES (78, $1, NULL), (79, NULL, $2)",
        {kGroup, kPassword});
    Sql("INSERT INTO Card (CardID, Status, Amount, Integral) VALUES ('C0001', '0', 123.45, 77)");
    WriteCard(IssuedCard());
  }
  void TearDown() override {
    CloseSCard();
    db_.reset();
    SimReaderTest::TearDown();
  }

  // Connects the card database (and so the group) and opens the reader; the log starts empty.
  void Start(bool withDatabase = true, int cardType = GC_CARD_SLE4442) {
    if (withDatabase) {
      ASSERT_EQ(SConnectDB(), 1);
    } else {
      SetGroupIDPW(kGroup, kPassword);
    }
    ASSERT_EQ(OPenSCard(GC_READER_HNIC32, 1, cardType), 0);
    TakeLog();
  }

  // A fresh card, reader and card database for the next case of a table.
  void Restart(bool withDatabase = true) {
    TearDown();
    SetUp();
    Start(withDatabase);
  }

  static GuestRecord IssuedRecord() {
    GuestRecord r = guestcard_test::PlainCard();
    PutU16(r.bytes.data(), field::kGroupId, kGroup);
    return r;
  }
  static CardKey Key() {
    CardGroup g;
    g.Set(kGroup, kPassword);
    return g.Key();
  }
  static CardBytes IssuedCard() { return *ImageFromRecord(IssuedRecord(), Key()); }
  // The image as a program wrote it before block A carried its check: zero there.
  static CardBytes PreviousFormat(CardBytes image) {
    std::uint8_t block[16];
    DecipherBlock(Key(), image.data() + field::kBlockA, block);
    PutU32(block, field::kRecordBalance - field::kBlockA, 0);
    EncipherBlock(Key(), block, image.data() + field::kBlockA);
    return image;
  }

  static CardRequest Request(double amount, std::uint16_t points = 0, std::uint8_t type = 0) {
    CardRequest q{};
    std::strcpy(q.CardID, "C0001");
    std::strcpy(q.UserKey, "1A2B3C");
    q.Amount = amount;
    q.PaidAmount = amount;
    q.Points = points;
    q.OpType = type;
    q.Station = -1;
    std::strcpy(q.Operator, "op7");
    std::strcpy(q.Spare1, "note");
    std::strcpy(q.BillCode, "B-1");
    return q;
  }

  void WriteCard(const CardBytes& bytes) const {
    std::ofstream(Path("card.bin"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  CardBytes ReadCard() const {
    std::ifstream in(Path("card.bin"), std::ios::binary);
    CardBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
  }
  GuestRecord CardRecord() const { return RecordFromImage(ReadCard(), Key(), kSle4442); }
  // The card's money and points as the image holds them: "fen|points".
  std::string CardMoney() const {
    CardBytes image = ReadCard();
    std::uint8_t plain[16];
    DecipherBlock(Key(), image.data() + field::kBlockA, plain);
    return std::to_string(GetU32(plain, field::kImageBalanceFen - field::kBlockA)) + "|" +
           std::to_string(GetU32(plain, field::kPoints - field::kBlockA));
  }
  void Sql(const std::string& sql, const platform::DbParams& params = {}) {
    db_->Admin().Exec(sql, params);
  }
  std::string Rows(const std::string& sql) {
    platform::ResultSet rows = db_->Admin().Query(sql);
    std::string text;
    for (int row = 0; row < rows.RowCount(); ++row) {
      for (int column = 0; column < rows.ColumnCount(); ++column)
        text += (column ? "|" : "") + rows.Field(row, column).Text();
      text += "\n";
    }
    return text;
  }
  std::string Account() { return Rows("SELECT Amount, Integral FROM Card WHERE CardID = 'C0001'"); }
  std::string LogRows() {
    return Rows("SELECT id, optype, opamount, Integral, FullAmount FROM cardlog ORDER BY id");
  }
  // Ends the library's connection to the card database, as a stopped server would.
  void DropConnections() {
    db_->Admin().Query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  }

  std::unique_ptr<testing_support::TestDatabase> db_;
};

}  // namespace guestcard_lib_test
