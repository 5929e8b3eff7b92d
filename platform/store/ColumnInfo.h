#pragma once

#include <string>

namespace platform::store {

// The column types of the outside stores, as far as the readers tell them apart.
enum class ColumnType {
  Text,  // fixed or variable text
  Memo,  // long text
  Boolean,
  Byte,
  Integer,  // 16-bit
  Long,     // 32-bit, auto-increment included
  Single,
  Double,
  Money,
  DateTime,  // date, time and timestamp alike
  Other,     // binary, OLE, BCD and the like: listed, but not readable
};

struct ColumnInfo {
  std::string name;
  ColumnType type = ColumnType::Other;
  int size = 0;  // bytes in the store (characters for dBase and Paradox text)
};

const char* ColumnTypeName(ColumnType type);

}  // namespace platform::store
