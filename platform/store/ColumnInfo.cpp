/*
 * Gives each column type a lowercase display name.
 */
#include "store/ColumnInfo.h"

namespace platform::store {

const char* ColumnTypeName(ColumnType type) {
  switch (type) {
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
      return "single";
    case ColumnType::Double:
      return "double";
    case ColumnType::Money:
      return "money";
    case ColumnType::DateTime:
      return "date-time";
    case ColumnType::Other:
      return "other";
  }
  // Reached only for values outside the listed enumerators, which share the name of Other.
  return "other";
}

}  // namespace platform::store
