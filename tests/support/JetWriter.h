#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/JetHeader.h"
#include "store/Value.h"
#include "time/DateTime.h"

namespace testing_support {

// Writes Access files (Jet 4, or Jet 3 for rows under 256 bytes) for tests: page 0 with its
// masked header and database password, the catalog table MSysObjects, one table definition page
// per table, data pages filled from the end as Jet fills them, usage maps, and rows with fixed
// and variable columns, null masks, compressed or plain Jet 4 text and inline memos. It writes
// no indexes; the readers do not need them.
enum class JetType {
  Boolean,
  Byte,
  Integer,
  Long,
  Money,
  Single,
  Double,
  DateTime,
  Text,
  Memo,
  Ole
};

struct JetColumn {
  std::string name;
  JetType type = JetType::Text;
  int length = 50;         // Text: characters
  bool compressed = true;  // Jet 4 Text and Memo: Unicode compression allowed
};

struct JetOptions {
  platform::store::JetVersion version = platform::store::JetVersion::Jet4;
  std::string password;  // empty: none
  platform::DateTime created = platform::DateTime(2007, 3, 1, 9, 30, 0);
  int codePage = 936;  // Jet 3 texts and names
};

class JetWriter {
 public:
  explicit JetWriter(JetOptions options = {});
  ~JetWriter();
  JetWriter(const JetWriter&) = delete;
  JetWriter& operator=(const JetWriter&) = delete;

  // Returns the table's number for AddRow.
  int AddTable(const std::string& name, const std::vector<JetColumn>& columns);
  // Cells in column order: null, or text/long/double/money/date-time/boolean as the column wants.
  void AddRow(int table, const std::vector<platform::store::Value>& cells);
  // A row that is written and then marked deleted, as Jet leaves it.
  void AddDeletedRow(int table, const std::vector<platform::store::Value>& cells);
  void Save(const std::filesystem::path& file);

  // Pages used so far (for tests that need rows spread over several pages).
  std::size_t DataPages(int table) const;

 private:
  struct Table;
  struct Column;
  void AddRowFlagged(int table, const std::vector<platform::store::Value>& cells, bool deleted);
  std::vector<std::uint8_t> PackRow(const Table& t,
                                    const std::vector<platform::store::Value>& cells) const;
  std::vector<std::uint8_t> EncodeText(const Column& c, const std::string& utf8) const;
  std::uint32_t AllocatePage();
  void PutRow(Table& t, const std::vector<std::uint8_t>& row, bool deleted);
  std::uint32_t PutMapRow(std::vector<std::uint32_t>& mapPages,
                          const std::vector<std::uint8_t>& row);
  void WriteTableDefinition(const Table& t, std::uint32_t usageRow, std::uint32_t freeRow);
  void WriteHeader();

  JetOptions options_;
  std::size_t pageSize_;
  std::vector<std::vector<std::uint8_t>> pages_;
  std::vector<Table> tables_;  // [0] is MSysObjects
  bool saved_ = false;
};

}  // namespace testing_support
