// Every table layout the bridges read can be written as a fixture and read back through the
// store interface with the right types, values, nulls and Chinese text.
#include <gtest/gtest.h>

#include "StoreLayouts.h"
#include "StoreTestSupport.h"
#include "store/Store.h"

namespace {

using namespace platform::store;
using namespace testing_support;
using store_tests::ReadAll;
using store_tests::TempFolder;

// Maps each writer column type to the type the store should report; any JetType without its own
// case is expected as Other.
ColumnType Expected(JetType t) {
  switch (t) {
    case JetType::Text:
      return ColumnType::Text;
    case JetType::DateTime:
      return ColumnType::DateTime;
    case JetType::Money:
      return ColumnType::Money;
    case JetType::Long:
      return ColumnType::Long;
    case JetType::Integer:
      return ColumnType::Integer;
    case JetType::Double:
      return ColumnType::Double;
    default:
      return ColumnType::Other;
  }
}

TEST(StoreLayouts, EveryAccessLayoutReadsBack) {
  TempFolder dir;
  for (const AccessLayout& layout : AccessLayouts()) {
    SCOPED_TRACE(layout.file + " " + layout.table);
    // The folder is emptied for each layout so that only that layout's file is present.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    JetOptions options;
    options.password = layout.password;
    JetWriter writer(options);
    const int table = writer.AddTable(layout.table, layout.columns);
    std::vector<std::vector<Value>> rows;
    // Each row is kept as the expected value and handed to the writer in the same order, so the
    // read must keep insertion order.
    for (int n = 0; n < 60; ++n) {
      rows.push_back(SampleAccessRow(layout.columns, n));
      writer.AddRow(table, rows.back());
    }
    writer.Save(dir / layout.file);

    // The bridges name the file in lower or upper case as their configuration has it.
    std::string asked = layout.file;
    // The file is saved under the configured name, then opened under its lower-case form; the
    // store must find it either way.
    for (char& c : asked) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto store = OpenAccessStore(
        dir / asked, layout.password.empty() ? std::nullopt : std::optional(layout.password));
    const auto columns = store->Columns(layout.table);
    ASSERT_EQ(columns.size(), layout.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].name, layout.columns[i].name);
      // Only the name and mapped type of each column are compared, in position order.
      EXPECT_EQ(columns[i].type, Expected(layout.columns[i].type));
    }
    EXPECT_EQ(ReadAll(*store, {layout.table, {}, {}}), rows);
  }
}

TEST(StoreLayouts, ClientdbReadsBack) {
  TempFolder dir;
  const DbaseLayout layout = ClientdbLayout();
  std::vector<DbfRow> rows;
  std::vector<std::vector<Value>> expected;
  for (int n = 0; n < 80; ++n) {
    // Every thirteenth row, starting at n = 5, is written as deleted (6 of the 80 rows), and only
    // the 74 live rows are expected back.
    rows.push_back({SampleDbaseRow(layout.columns, n), n % 13 == 5});
    if (!rows.back().deleted) expected.push_back(rows.back().cells);
  }
  // The file name is fixed as clientdb.dbf, while the read asks for layout.table.
  WriteDbaseTable(dir / "clientdb.dbf", layout.columns, rows);
  auto store = OpenDbaseStore(dir.path());
  EXPECT_EQ(ReadAll(*store, {layout.table, {}, {}}), expected);
}

TEST(StoreLayouts, ParadoxBillAndCallReadBack) {
  TempFolder dir;
  for (const ParadoxLayout& layout : ParadoxLayouts()) {
    SCOPED_TRACE(layout.table);
    std::vector<std::vector<Value>> rows;
    for (int n = 0; n < 150; ++n) rows.push_back(SampleParadoxRow(layout.columns, n));
    // The name ends in upper-case ".DB". The store is reopened after each write, so the folder
    // then also holds the earlier layout's file.
    WriteParadoxTable(dir / (layout.table + ".DB"), layout.table, layout.columns, rows);
    auto store = OpenParadoxStore(dir.path());
    EXPECT_EQ(ReadAll(*store, {layout.table, {}, {}}), rows);
  }
}

}  // namespace
