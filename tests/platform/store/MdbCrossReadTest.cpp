// Our Jet writer and our Jet reader could share one misreading of the format. Every .mdb
// fixture is therefore also read by mdb-reader, an independent implementation, and both
// readers must agree on tables, columns, types, values, nulls, Chinese text and passwords.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "FromProgramFolder.h"
#include "JetWriter.h"
#include "StoreLayouts.h"
#include "StoreTestSupport.h"
#include "store/Store.h"

namespace {

using namespace platform::store;
using store_tests::TempFolder;
using namespace testing_support;

std::string TypeName(ColumnType t) {
  switch (t) {
    case ColumnType::Text:
      return "text";
    case ColumnType::Memo:
      return "memo";
    case ColumnType::Boolean:
      return "boolean";
    case ColumnType::Byte:
      return "byte";
    case ColumnType::Integer:
      return "integer";
    case ColumnType::Long:
      return "long";
    case ColumnType::Single:
      return "float";
    case ColumnType::Double:
      return "double";
    case ColumnType::Money:
      return "currency";
    case ColumnType::DateTime:
      return "datetime";
    case ColumnType::Other:
      return "other";
  }
  return "other";
}

std::string Cell(const Value& v) {
  switch (v.Type()) {
    case ValueType::Null:
      return "~";
    case ValueType::Boolean:
      return v.AsBoolean() ? "B:1" : "B:0";
    case ValueType::Money:
      return "M:" + v.AsMoney().ToText();
    case ValueType::DateTime: {
      const auto& d = v.AsDateTime();
      char ms[8];
      std::snprintf(ms, sizeof ms, ".%03d", d.Millisecond());
      return "D:" + d.ToText() + ms;
    }
    case ValueType::Text:
      return "T:" + v.AsText();
    case ValueType::Long:
      return "N:" + std::to_string(v.AsLong());
    case ValueType::Double:
      return "N:" + DoubleToText(v.AsDouble());
  }
  return "?";
}

struct Fixture {
  std::filesystem::path file;
  std::string password;
};

// The same lines as cross_read.mjs prints, from our reader.
std::vector<std::string> OurLines(const Fixture& f) {
  std::vector<std::string> lines;
  const std::string name = f.file.filename().string();
  lines.push_back(name + "\tpassword\t" + f.password);
  auto store = OpenAccessStore(f.file, f.password);
  for (const std::string& table : store->TableNames()) {
    std::string header = name + "\t" + table + "\tcolumns";
    for (const ColumnInfo& c : store->Columns(table))
      header += "\t" + c.name + ":" + TypeName(c.type);
    lines.push_back(header);
    store->Scan({table, {}, {}}, [&](const Row& row) {
      std::string line = name + "\t" + table + "\trow";
      for (std::size_t i = 0; i < row.Size(); ++i) line += "\t" + Cell(row[i]);
      lines.push_back(line);
      return true;
    });
  }
  return lines;
}

std::vector<std::string> TheirLines(const std::vector<Fixture>& fixtures) {
  std::string command = std::string("node '") + CROSS_READ_SCRIPT + "' '" + MDB_READER_DIR + "'";
  for (const Fixture& f : fixtures) command += " '" + f.file.string() + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string output;
  std::array<char, 65536> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

TEST(MdbCrossRead, MdbReaderAgreesWithOurReaderOnEveryFixture) {
  TempFolder dir;
  std::vector<Fixture> fixtures;
  int serial = 0;
  // Every table layout the bridges read, each in a file of its own, over several pages.
  for (const AccessLayout& layout : AccessLayouts()) {
    JetOptions options;
    options.password = layout.password;
    JetWriter writer(options);
    const int table = writer.AddTable(layout.table, layout.columns);
    for (int n = 0; n < 90; ++n) writer.AddRow(table, SampleAccessRow(layout.columns, n));
    const auto file = dir / (std::to_string(serial++) + "-" + layout.file);
    writer.Save(file);
    fixtures.push_back({file, layout.password});
  }
  // Every column type in one table, compressed and plain text, a deleted row.
  {
    const std::vector<JetColumn> columns = {
        {"Flag", JetType::Boolean},  {"Small", JetType::Byte},
        {"Short", JetType::Integer}, {"Whole", JetType::Long},
        {"Amount", JetType::Money},  {"Ratio", JetType::Single},
        {"Real", JetType::Double},   {"When", JetType::DateTime},
        {"名称", JetType::Text, 60}, {"Plain", JetType::Text, 60, false},
        {"备注", JetType::Memo}};
    JetOptions options;
    options.password = "密码Pw1";
    JetWriter writer(options);
    const int table = writer.AddTable("各种类型", columns);
    const int second = writer.AddTable("Second", {{"a", JetType::Long}});
    for (int n = 0; n < 400; ++n) {
      writer.AddRow(table, SampleAccessRow(columns, n));
      if (n % 97 == 3) writer.AddDeletedRow(table, SampleAccessRow(columns, n + 1));
      if (n % 100 == 0) writer.AddRow(second, {Value::Long(n)});
    }
    writer.Save(dir / "types.mdb");
    fixtures.push_back({dir / "types.mdb", "密码Pw1"});
  }
  // Jet 3 (Latin text: mdb-reader reads Jet 3 text as code page 1252).
  {
    JetOptions options;
    options.version = JetVersion::Jet3;
    options.password = "old97";
    JetWriter writer(options);
    const std::vector<JetColumn> columns = {{"ext", JetType::Text, 10},
                                            {"at", JetType::DateTime},
                                            {"fee", JetType::Money},
                                            {"secs", JetType::Long},
                                            {"ok", JetType::Boolean}};
    const int table = writer.AddTable("calls", columns);
    for (int n = 0; n < 300; ++n)
      writer.AddRow(table,
                    {Value::Text("80" + std::to_string(n)),
                     n % 9 ? Value::Date(platform::DateTime(2007, 3, 5).AddDays(n)) : Value(),
                     Value::Currency(Money{n * 250LL}), Value::Long(n * 3), Value::Boolean(n % 2)});
    writer.Save(dir / "jet3.mdb");
    fixtures.push_back({dir / "jet3.mdb", "old97"});
  }

  std::vector<std::string> ours;
  for (const Fixture& f : fixtures) {
    const auto lines = OurLines(f);
    ours.insert(ours.end(), lines.begin(), lines.end());
  }
  const std::vector<std::string> theirs = TheirLines(fixtures);
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_GT(ours.size(), 2900u);
  const auto has = [&](const std::string& part) {
    return std::any_of(theirs.begin(), theirs.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("\tT:张三")) << "Chinese text";
  EXPECT_TRUE(has("\tpassword\t密码Pw1")) << "Jet 4 password";
  EXPECT_TRUE(has("\tpassword\told97")) << "Jet 3 password";
  EXPECT_TRUE(has("临时话单表\tcolumns\t端口ID:text")) << "Chinese names";
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "line " << i;
}

}  // namespace
