#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/Value.h"

namespace testing_support {

enum class PxType { Alpha, Short, Long, AutoInc, Number, Money, Date, Time, Timestamp, Logical };

struct PxColumn {
  std::string name;
  PxType type = PxType::Alpha;
  int length = 20;  // Alpha only
};

// Writes a Paradox 7 table through pxlib (tests only; pxlib is GPL and stays out of the
// programs), alpha fields in code page 936. Null cells stay blank.
void WriteParadoxTable(const std::filesystem::path& file, const std::string& tableName,
                       const std::vector<PxColumn>& columns,
                       const std::vector<std::vector<platform::store::Value>>& rows);

}  // namespace testing_support
