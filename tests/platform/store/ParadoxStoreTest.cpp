/*
 * Checks the Paradox reader end to end: each test writes a table with the WriteParadoxTable helper
 * into a temporary folder, opens the folder with OpenParadoxStore and compares what the store
 * returns with the rows that were written. Column types, values and nulls are checked, along with
 * reads across many blocks in chain order and a filtered count. Damaged and foreign bytes must map
 * to the expected StoreErrorKind. After reading, the store must not keep any file in the folder
 * open.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ParadoxWriter.h"
#include "StoreLayouts.h"
#include "StoreTestSupport.h"
#include "store/Store.h"

namespace {

using namespace platform::store;
using platform::DateTime;
using store_tests::KindOf;
using store_tests::ReadAll;
using store_tests::TempFolder;
using testing_support::PxColumn;
using testing_support::PxType;
using testing_support::WriteParadoxTable;

// One column of each Paradox field type, so a single table covers every decoder; indexes 5 and 11
// are the Money and Logical columns checked below.
const std::vector<PxColumn> kColumns = {
    {"Caller", PxType::Alpha, 10}, {"StartDate", PxType::Date},  {"StartTime", PxType::Time},
    {"Callee", PxType::Alpha, 20}, {"TimeL", PxType::Time},      {"Charge", PxType::Money},
    {"Line", PxType::Short},       {"Seq", PxType::Long},        {"ID", PxType::AutoInc},
    {"Fee", PxType::Number},       {"Stamp", PxType::Timestamp}, {"Paid", PxType::Logical}};

// A time-only value is expected back as a Date on 1899-12-30 carrying just the time of day.
Value Time(int h, int m, int s) {
  return Value::Date(DateTime(1899, 12, 30, h, m, s));
}

TEST(ParadoxStore, ReadsEveryFieldTypeKeepingNullApartFromZero) {
  TempFolder dir;
  // Row one holds zeros, empty-looking values and false; row three holds nulls in the same
  // columns, so equality only passes if null and zero decode differently. Row two holds the
  // extremes, such as year 1 and 9999 and -2000000000. The AutoInc ID is never null.
  const std::vector<std::vector<Value>> rows = {
      {Value::Text("8001"), Value::Date(DateTime(2007, 3, 5)), Time(10, 0, 1),
       Value::Text("上海市 021"), Time(0, 1, 15), Value::Currency(Money{15000}), Value::Long(0),
       Value::Long(0), Value::Long(1), Value::Double(0),
       Value::Date(DateTime(2007, 3, 5, 23, 59, 30)), Value::Boolean(false)},
      {Value::Text("分机二"), Value::Date(DateTime(1, 1, 1)), Time(0, 0, 0), Value(), Value(),
       Value::Currency(Money{-12345}), Value::Long(-32767), Value::Long(-2000000000),
       Value::Long(2), Value::Double(-1.5), Value::Date(DateTime(9999, 12, 31, 23, 59, 59)),
       Value::Boolean(true)},
      {Value(), Value(), Value(), Value::Text("x"), Value(), Value(), Value(), Value(),
       Value::Long(3), Value(), Value(), Value()},
  };
  WriteParadoxTable(dir / "CALL.DB", "call", kColumns, rows);
  auto store = OpenParadoxStore(dir.path());
  const auto columns = store->Columns("call");
  ASSERT_EQ(columns.size(), kColumns.size());
  EXPECT_EQ(columns[0].name, "Caller");
  EXPECT_EQ(columns[5].type, ColumnType::Money);
  EXPECT_EQ(columns[11].type, ColumnType::Boolean);
  // ReadAll with no columns and no filter returns every column of every row in file order.
  EXPECT_EQ(ReadAll(*store, {"call", {}, {}}), rows);
  // Reading must leave no file of the folder open.
  EXPECT_FALSE(store_tests::HoldsFileIn(dir.path()));
}

TEST(ParadoxStore, ReadsManyBlocksInChainOrder) {
  TempFolder dir;
  const auto layout = testing_support::ParadoxLayouts()[0];  // bill
  std::vector<std::vector<Value>> rows;
  // 500 rows span many blocks, so the read has to follow the block chain.
  for (int n = 0; n < 500; ++n)
    rows.push_back(testing_support::SampleParadoxRow(layout.columns, n));
  WriteParadoxTable(dir / "bill.db", "bill", layout.columns, rows);
  auto store = OpenParadoxStore(dir.path());
  // The table is asked for as "Bill" while the file is "bill.db", so the lookup must not depend on
  // case.
  EXPECT_EQ(ReadAll(*store, {"Bill", {}, {}}), rows);
  // The bridge's filter: the records with a fee above 0.
  std::size_t charged = 0;
  // Counts by column 1, so the filter on "Fee" matches only if that is the layout's Fee column;
  // null fees never pass the comparison.
  for (const auto& r : rows) charged += !r[1].IsNull() && r[1].AsDouble() > 0;
  EXPECT_EQ(
      store->Scan({"bill", {"ID"}, Filter::Compare("Fee", CompareOp::Greater, Value::Long(0))},
                  [](const Row&) { return true; }),
      charged);
}

TEST(ParadoxStore, DamagedAndForeignFilesGiveClearErrors) {
  TempFolder dir;
  const auto layout = testing_support::ParadoxLayouts()[0];
  std::vector<std::vector<Value>> rows;
  for (int n = 0; n < 200; ++n)
    rows.push_back(testing_support::SampleParadoxRow(layout.columns, n));
  WriteParadoxTable(dir / "good.db", "good", layout.columns, rows);
  std::ifstream in(dir / "good.db", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Reads bytes 2 and 3 as a little-endian header size, and byte 5 as the block size in KiB: a
  // value of 2 gives 2048.
  const std::size_t headerSize =
      static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8);
  const std::size_t blockSize = static_cast<unsigned char>(bytes[5]) * 1024u;
  ASSERT_GT(bytes.size(), headerSize + 2 * blockSize);  // several blocks
  std::string loop = bytes;                             // first block links to itself
  // Writing 1 then 0 stores the little-endian value 1 at the start of the first block.
  loop[headerSize] = 1;
  loop[headerSize + 1] = 0;
  std::string encrypted = bytes;
  // The case listed below as password-protected, which must be refused at open time.
  encrypted[0x5C] = 0x12;

  struct Case {
    std::string label, content;
    StoreErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"empty", "", StoreErrorKind::CannotOpen},
      {"text", std::string(300, 'a'), StoreErrorKind::CannotOpen},
      {"still being written", bytes.substr(0, bytes.size() - 100), StoreErrorKind::CannotOpen},
      {"cut at a block boundary", bytes.substr(0, bytes.size() - blockSize),
       StoreErrorKind::CannotOpen},
      {"block chain loops", loop, StoreErrorKind::Damaged},
      {"password-protected", encrypted, StoreErrorKind::CannotOpen},
  };
  // The store is opened before bad.db exists, so each scan looks the table up in the file as it is
  // then.
  auto store = OpenParadoxStore(dir.path());
  for (const Case& c : cases) {
    std::ofstream(dir / "bad.db", std::ios::binary | std::ios::trunc) << c.content;
    // A store that cannot be read yet says so before it hands out any row.
    const auto failure = store_tests::ScanFails(*store, "bad");
    EXPECT_EQ(failure.kind, c.kind) << c.label;
    // A damaged chain may hand out some rows before the error is found, so the row count is only
    // checked for CannotOpen.
    if (c.kind == StoreErrorKind::CannotOpen) EXPECT_EQ(failure.rowsBefore, 0u) << c.label;
  }
}

}  // namespace
