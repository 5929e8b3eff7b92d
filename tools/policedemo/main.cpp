// PoliceDemoStore <registrations.txt> <folder> <yyyymmdd>: writes binguan.mdb, the police
// database of kind 0, into the folder with the registrations of the text file on that day.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "JetWriter.h"
#include "StoreLayouts.h"

using platform::store::Value;

namespace {

// Splits on ';' with getline, which drops a final empty field: "a;b;" gives ["a","b"], not three
// fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ';')) fields.push_back(field);
  return fields;
}

// The row of a layout with the named cells set and every other one null.
std::vector<Value> Row(const testing_support::AccessLayout& layout,
                       const std::map<std::string, Value>& cells) {
  // Cells follow the layout's column order, and names the layout lacks are ignored.
  std::vector<Value> row;
  for (const auto& column : layout.columns) {
    auto it = cells.find(column.name);
    row.push_back(it == cells.end() ? Value() : it->second);
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the length of the day is checked here; its digits are tested by the parse below.
  if (argc != 4 || std::string(argv[3]).size() != 8) {
    std::fprintf(stderr, "usage: PoliceDemoStore <registrations.txt> <folder> <yyyymmdd>\n");
    return 2;
  }
  const std::string day = argv[3];
  // "20240315" becomes "2024-03-15" before parsing.
  auto date =
      platform::DateTime::Parse(day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2));
  std::ifstream in(argv[1]);
  if (!date || !in) {
    std::fprintf(stderr, "PoliceDemoStore: cannot read %s or the day %s\n", argv[1], argv[3]);
    return 1;
  }
  testing_support::JetWriter writer;
  // Keyed by table name, holding the writer's table id and the layout, for the tables of
  // binguan.mdb only.
  std::map<std::string, std::pair<int, testing_support::AccessLayout>> tables;
  for (const auto& layout : testing_support::AccessLayouts())
    if (layout.file == "binguan.mdb")
      tables.emplace(layout.table,
                     std::pair{writer.AddTable(layout.table, layout.columns), layout});
  auto add = [&](const char* table, const std::map<std::string, Value>& cells) {
    // at() throws when the table is not among binguan.mdb's layouts.
    const auto& [id, layout] = tables.at(table);
    writer.AddRow(id, Row(layout, cells));
  };
  auto text = [](const std::string& s) { return Value::Text(s); };

  std::string line;
  while (std::getline(in, line)) {
    // A CR left by CRLF line ends is removed, so the last field does not keep it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto f = Split(line);
    // A non-empty line always gives at least one field, so f[0] exists. D lines need exactly 9
    // fields.
    if (f[0] == "D" && f.size() == 9) {
      // The guest code is the day followed by the line's own code, e.g. "20240315" + "001".
      add("dengji", {{"dj_lvkedaima", text(day + f[1])},
                     {"dj_xingming", text(f[2])},
                     {"dj_xingbie", text(f[3])},
                     {"dj_chushengriqi", text(f[4])},
                     {"dj_zhengjianleixing", text("11")},
                     {"dj_zhengjianhaoma", text(f[5])},
                     {"dj_shengshixian", text(f[6])},
                     {"dj_xiangzhi", text(f[7])},
                     {"dj_ruzhufanghao", text(f[8])}});
    } else if (f[0] == "F" && f.size() == 11) {
      // F lines need exactly 11 fields. The entry date is set to the day before and the stay limit
      // to 30 days after.
      add("Foreigner", {{"f_lvkedaima", text(day + f[1])},
                        {"f_lastname", text(f[2])},
                        {"f_firstname", text(f[3])},
                        {"f_name", text(f[4])},
                        {"f_idnumber", text(f[5])},
                        {"f_idtype", text(f[6])},
                        {"f_xingbie", text(f[7])},
                        {"f_birth", text(f[8])},
                        {"f_guoji", text(f[9])},
                        {"f_rujingriqi", Value::Date(date->AddDays(-1))},
                        {"f_tingliuqizhi", Value::Date(date->AddDays(30))},
                        {"f_room", text(f[10])}});
    } else {
      // Any other line stops the run before anything is saved.
      std::fprintf(stderr, "PoliceDemoStore: line not understood: %s\n", line.c_str());
      return 1;
    }
  }
  // The database is written only after every line was accepted.
  writer.Save(std::string(argv[2]) + "/binguan.mdb");
  return 0;
}
