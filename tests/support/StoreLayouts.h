#pragma once

#include <string>
#include <vector>

#include "DbaseWriter.h"
#include "JetWriter.h"
#include "ParadoxWriter.h"
#include "store/Value.h"

namespace testing_support {

// The tables that the phone and police bridges read from the outside programs' stores, with
// the column types those programs give them, so that every layout can be written as a fixture.
struct AccessLayout {
  std::string file;
  std::string table;
  std::vector<JetColumn> columns;
  std::string password;  // the programs' default, where one is set
};

struct DbaseLayout {
  std::string table;
  std::vector<DbfColumn> columns;
};

struct ParadoxLayout {
  std::string table;
  std::vector<PxColumn> columns;
};

std::vector<AccessLayout> AccessLayouts();
DbaseLayout ClientdbLayout();
std::vector<ParadoxLayout> ParadoxLayouts();

// Deterministic sample rows: every type, negative numbers, Chinese text, nulls and empty texts
// spread over the columns.
std::vector<platform::store::Value> SampleAccessRow(const std::vector<JetColumn>& columns, int n);
std::vector<platform::store::Value> SampleDbaseRow(const std::vector<DbfColumn>& columns, int n);
std::vector<platform::store::Value> SampleParadoxRow(const std::vector<PxColumn>& columns, int n);

}  // namespace testing_support
