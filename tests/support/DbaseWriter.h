#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/Value.h"

namespace testing_support {

// dBase fields as shapelib writes them: C text, N and F numbers, D dates, L logicals.
struct DbfColumn {
  std::string name;
  char type = 'C';
  int width = 10;
  int decimals = 0;
};

struct DbfRow {
  std::vector<platform::store::Value> cells;  // null writes shapelib's null marker
  bool deleted = false;
};

// Writes a dBase table through shapelib (tests only), texts in GBK.
void WriteDbaseTable(const std::filesystem::path& file, const std::vector<DbfColumn>& columns,
                     const std::vector<DbfRow>& rows);

}  // namespace testing_support
