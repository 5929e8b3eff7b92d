#include <gtest/gtest.h>

#include <fstream>

#include "DbaseWriter.h"
#include "StoreTestSupport.h"
#include "store/Store.h"

namespace {

using namespace platform::store;
using platform::DateTime;
using store_tests::KindOf;
using store_tests::ReadAll;
using store_tests::TempFolder;
using testing_support::DbfColumn;
using testing_support::DbfRow;
using testing_support::WriteDbaseTable;

const std::vector<DbfColumn> kColumns = {
    {"OPNO", 'C', 8},        {"TPNO", 'C', 20},       {"FEE6", 'N', 10, 2},
    {"START_DATE", 'C', 10}, {"START_TIME", 'C', 10}, {"CALLDAY", 'D', 8},
    {"SECONDS", 'N', 6},     {"RATE", 'F', 12, 4},    {"PAID", 'L', 1}};

TEST(DbaseStore, ReadsTypesGbkTextNullsAndSkipsDeletedRecords) {
  TempFolder dir;
  std::vector<DbfRow> rows = {
      {{Value::Text("8001"), Value::Text("  013912345678"), Value::Double(12.5),
        Value::Text("2007.03.05"), Value::Text("10:00:01"), Value::Date(DateTime(2007, 3, 5)),
        Value::Long(75), Value::Double(-0.1234), Value::Boolean(true)}},
      {{Value::Text("分机"), Value::Text("上海 徐汇"), Value::Double(0), Value::Text(""),
        Value::Text("x"), Value(), Value(), Value(), Value()}},
      {{Value::Text("gone"), Value::Text(""), Value::Double(1), Value::Text(""), Value::Text(""),
        Value(), Value::Long(1), Value::Double(1), Value::Boolean(false)},
       true},
      {{Value::Text("8003"), Value::Text("1"), Value::Double(-3.25), Value::Text("2007.03.06"),
        Value::Text("00:00:45"), Value::Date(DateTime(1999, 12, 31)), Value::Long(-12),
        Value::Double(1234.5678), Value::Boolean(false)}},
  };
  WriteDbaseTable(dir / "CLIENTDB.DBF", kColumns, rows);
  auto store = OpenDbaseStore(dir.path());
  EXPECT_EQ(store->TableNames(), std::vector<std::string>{"CLIENTDB"});

  const auto columns = store->Columns("Clientdb");
  ASSERT_EQ(columns.size(), kColumns.size());
  EXPECT_EQ(columns[2].type, ColumnType::Double);
  EXPECT_EQ(columns[5].type, ColumnType::DateTime);
  EXPECT_EQ(columns[6].type, ColumnType::Long);
  EXPECT_EQ(columns[8].type, ColumnType::Boolean);

  const auto read = ReadAll(*store, {"clientdb", {}, {}});
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], rows[0].cells);  // leading blanks of a text stay: right-trim only
  EXPECT_EQ(read[1], rows[1].cells);
  EXPECT_EQ(read[2], rows[3].cells);
  EXPECT_FALSE(store_tests::HoldsFileIn(dir.path()));
}

TEST(DbaseStore, TextFilterOfTheClientdbSource) {
  TempFolder dir;
  std::vector<DbfRow> rows;
  const std::vector<std::pair<std::string, double>> calls = {
      {"10:00:00", 1}, {"10:00:01", 1}, {"10:00:01", 0}, {"09:59:59", 2}};
  for (const auto& [time, fee] : calls)
    rows.push_back(
        {{Value::Text("8001"), Value::Text(time), Value::Double(fee), Value::Text("2007.03.05"),
          Value::Text(time), Value(), Value(), Value(), Value()}});
  rows.push_back(
      {{Value::Text("8001"), Value::Text("next day"), Value::Double(3), Value::Text("2007.03.06"),
        Value::Text("00:00:00"), Value(), Value(), Value(), Value()}});
  WriteDbaseTable(dir / "Clientdb.dbf", kColumns, rows);
  auto store = OpenDbaseStore(dir.path());
  const Value d1 = Value::Text("2007.03.05");
  const Value t1 = Value::Text("10:00:00.0");
  const Filter filter = Filter::Compare("FEE6", CompareOp::Greater, Value::Long(0)) &&
                        (Filter::Compare("START_DATE", CompareOp::Greater, d1) ||
                         (Filter::Compare("START_DATE", CompareOp::Equal, d1) &&
                          Filter::Compare("START_TIME", CompareOp::Greater, t1)));
  std::vector<std::string> taken;
  store->Scan({"Clientdb", {"TPNO"}, filter}, [&](const Row& r) {
    taken.push_back(r[0].AsText());
    return true;
  });
  EXPECT_EQ(taken, (std::vector<std::string>{"10:00:01", "next day"}));
}

TEST(DbaseStore, DamagedAndForeignFilesGiveClearErrors) {
  TempFolder dir;
  std::vector<DbfRow> rows(20, DbfRow{{Value::Text("8001"), Value::Text("1"), Value::Double(1),
                                       Value::Text(""), Value::Text(""), Value(), Value::Long(1),
                                       Value::Double(1), Value::Boolean(true)}});
  WriteDbaseTable(dir / "good.dbf", kColumns, rows);
  std::ifstream in(dir / "good.dbf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string badNumber = bytes;
  badNumber[badNumber.find("1.00")] = 'x';
  // SECONDS is N(6,0), the seventh field, 66 bytes into the record after the deletion flag.
  std::string fraction = bytes;
  const std::size_t headerSize =
      static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  ASSERT_EQ(fraction.substr(headerSize + 1 + 66, 6), "     1");
  fraction.replace(headerSize + 1 + 66, 6, "  12.5");

  struct Case {
    std::string label, content;
    StoreErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"empty", "", StoreErrorKind::CannotOpen},
      {"text", "OPNO,TPNO\n8001,123\n", StoreErrorKind::CannotOpen},
      {"still being written", bytes.substr(0, bytes.size() - 100), StoreErrorKind::CannotOpen},
      {"cut at a record boundary",
       bytes.substr(0, bytes.size() - 1 - 5 * (bytes.size() - headerSize) / 20),
       StoreErrorKind::CannotOpen},
      {"header cut", bytes.substr(0, 40), StoreErrorKind::CannotOpen},
      {"not a number", badNumber, StoreErrorKind::BadValue},
      {"a fraction in a whole-number field", fraction, StoreErrorKind::BadValue},
  };
  auto store = OpenDbaseStore(dir.path());
  for (const Case& c : cases) {
    std::ofstream(dir / "bad.dbf", std::ios::binary | std::ios::trunc) << c.content;
    // A store that cannot be read yet says so before it hands out any row.
    const auto failure = store_tests::ScanFails(*store, "bad");
    EXPECT_EQ(failure.kind, c.kind) << c.label;
    if (c.kind == StoreErrorKind::CannotOpen) EXPECT_EQ(failure.rowsBefore, 0u) << c.label;
  }
  EXPECT_EQ(KindOf([&] { store->Columns("missing"); }), StoreErrorKind::MissingTable);
  EXPECT_EQ(KindOf([&] { OpenDbaseStore(dir / "nofolder"); }), StoreErrorKind::CannotOpen);
}

}  // namespace
