// A bounded random loop over corrupted fixture bytes for each reader: every damaged file must
// end in a StoreError or read through, never in a crash, a hang, another exception or a file
// left open. Cases
// the loop once found are kept below as regression cases.
//
// STORE_FUZZ_ITERATIONS raises the number of rounds, STORE_FUZZ_SEED changes the damage; with
// STORE_FUZZ_FORK=1 each round runs in a child process, and a round that crashes or hangs is
// reported with its mutations, ready to be added to the regression cases.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "DbaseWriter.h"
#include "JetWriter.h"
#include "ParadoxWriter.h"
#include "StoreLayouts.h"
#include "StoreTestSupport.h"
#include "store/Store.h"

namespace {

using namespace std::string_literals;
using namespace platform::store;
using namespace testing_support;
using store_tests::TempFolder;

// One change to a file: bytes written at an offset, or (with no bytes) a cut at the offset.
struct Patch {
  std::size_t offset;
  std::string bytes;
};

enum class Kind { Access, Dbase, Paradox };

std::string FixtureBytes(Kind kind, const TempFolder& dir) {
  const std::filesystem::path file = dir / (kind == Kind::Access  ? "fixture.mdb"
                                            : kind == Kind::Dbase ? "fixture.dbf"
                                                                  : "fixture.db");
  if (kind == Kind::Access) {
    JetOptions options;
    options.password = "pw";
    JetWriter writer(options);
    const auto layout = AccessLayouts()[0];
    const int table = writer.AddTable(layout.table, layout.columns);
    const int other = writer.AddTable(
        "备注", {{"m", JetType::Memo}, {"b", JetType::Boolean}, {"d", JetType::Double}});
    for (int n = 0; n < 120; ++n) writer.AddRow(table, SampleAccessRow(layout.columns, n));
    for (int n = 0; n < 20; ++n)
      writer.AddRow(other, {Value::Text("memo " + std::to_string(n)), Value::Boolean(n % 2),
                            Value::Double(n)});
    writer.Save(file);
  } else if (kind == Kind::Dbase) {
    const auto layout = ClientdbLayout();
    std::vector<DbfRow> rows;
    for (int n = 0; n < 40; ++n) rows.push_back({SampleDbaseRow(layout.columns, n), n % 9 == 2});
    WriteDbaseTable(file, layout.columns, rows);
  } else {
    const auto layout = ParadoxLayouts()[1];
    std::vector<std::vector<Value>> rows;
    for (int n = 0; n < 120; ++n) rows.push_back(SampleParadoxRow(layout.columns, n));
    WriteParadoxTable(file, "call", layout.columns, rows);
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  if (bytes.empty()) throw std::runtime_error("no fixture written");
  return bytes;
}

std::string Apply(std::string bytes, const std::vector<Patch>& patches) {
  for (const Patch& p : patches) {
    if (p.bytes.empty()) {
      if (p.offset < bytes.size()) bytes.resize(p.offset);
    } else if (p.offset < bytes.size()) {
      bytes.replace(p.offset, std::min(p.bytes.size(), bytes.size() - p.offset), p.bytes);
    }
  }
  return bytes;
}

// Random damage, weighted towards the places the parsers read first: headers and definitions.
std::vector<Patch> RandomPatches(std::mt19937& random, std::size_t size, std::size_t pageSize) {
  std::vector<Patch> patches;
  const int count = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) {
    std::size_t offset = 0;
    switch (random() % 4) {
      case 0:
        offset = random() % std::min<std::size_t>(size, 256);
        break;
      case 1:
        offset = random() % std::min<std::size_t>(size, 3 * pageSize);
        break;
      default:
        offset = random() % size;
        break;
    }
    const unsigned shape = random() % 10;
    if (shape == 0 && i == count - 1) {
      patches.push_back({offset, {}});  // cut
    } else if (shape < 4) {
      patches.push_back({offset, std::string(1, static_cast<char>(random()))});
    } else if (shape < 6) {
      static const char* const kSpecial[] = {"\xFF\xFF", "\x00\x00", "\xFF\xFF\xFF\x7F", "\x00\x80",
                                             "\x01\x00\x00\x00"};
      patches.push_back({offset, std::string(kSpecial[random() % 5], 2 + (random() % 2) * 2)});
    } else {
      std::string run(1 + random() % 16, '\0');
      for (char& c : run) c = static_cast<char>(random());
      patches.push_back({offset, run});
    }
  }
  return patches;
}

std::string Describe(const std::vector<Patch>& patches) {
  std::ostringstream out;
  for (const Patch& p : patches) {
    out << "{" << p.offset << ", \"";
    for (unsigned char c : p.bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out << hex;
    }
    out << "\"s}, ";
  }
  return out.str();
}

// Opens and reads every table; true when the file read through or failed with a StoreError.
bool ReadsSafely(Kind kind, const TempFolder& dir, const std::string& bytes, std::string& error) {
  const std::string name = kind == Kind::Access ? "f.mdb" : kind == Kind::Dbase ? "f.dbf" : "f.db";
  {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  try {
    std::unique_ptr<Store> store = kind == Kind::Access
                                       ? OpenAccessStore(dir / name, std::string("pw"))
                                   : kind == Kind::Dbase ? OpenDbaseStore(dir.path())
                                                         : OpenParadoxStore(dir.path());
    const std::vector<std::string> tables =
        kind == Kind::Access ? store->TableNames() : std::vector<std::string>{"f"};
    for (const std::string& table : tables) {
      store->Columns(table);
      store->Scan({table, {}, {}}, [](const Row& row) {
        for (std::size_t i = 0; i < row.Size(); ++i) row[i].ToText();
        return true;
      });
    }
  } catch (const StoreError&) {
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (store_tests::HoldsFileIn(dir.path())) {
    error = "a file of the store stayed open";
    return false;
  }
  return true;
}

int Iterations() {
  const char* text = getenv("STORE_FUZZ_ITERATIONS");
  return text ? std::atoi(text) : 400;
}

void Fuzz(Kind kind, std::uint32_t seed) {
  TempFolder dir;
  const std::string original = FixtureBytes(kind, dir);
  const std::size_t pageSize = kind == Kind::Access ? 4096 : 2048;
  const bool fork = getenv("STORE_FUZZ_FORK") != nullptr;
  if (const char* text = getenv("STORE_FUZZ_SEED"))
    seed = static_cast<std::uint32_t>(std::atoll(text));
  std::mt19937 random(seed);
  const int iterations = Iterations();
  for (int i = 0; i < iterations; ++i) {
    const std::vector<Patch> patches = RandomPatches(random, original.size(), pageSize);
    const std::string bytes = Apply(original, patches);
    std::string error;
    if (!fork) {
      EXPECT_TRUE(ReadsSafely(kind, dir, bytes, error)) << error << " after " << Describe(patches);
      continue;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      alarm(20);  // a hang ends as SIGALRM
      _exit(ReadsSafely(kind, dir, bytes, error) ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << i << " status " << status << ": " << Describe(patches);
  }
}

TEST(StoreFuzz, AccessReaderSurvivesDamagedFiles) {
  Fuzz(Kind::Access, 1101);
}
TEST(StoreFuzz, DbaseReaderSurvivesDamagedFiles) {
  Fuzz(Kind::Dbase, 2202);
}
TEST(StoreFuzz, ParadoxReaderSurvivesDamagedFiles) {
  Fuzz(Kind::Paradox, 3303);
}

// Damage the loop once found to crash, hang or misreport; each must now end in a StoreError
// or a clean read.
struct Regression {
  const char* label;
  Kind kind;
  std::vector<Patch> patches;
};

TEST(StoreFuzz, RegressionCases) {
  const std::vector<Regression> cases = {
      {"negative value length from libmdb", Kind::Access, {{25978, "\xCA"s}}},
      {"value offset outside the page", Kind::Access, {{22851, "\x00\x00"s}}},
      {"value offset outside the page, several changes",
       Kind::Access,
       {{28543, "\xED"s},
        {28686, "\x59\xF3\x67\xE6\x63\x9E\x34\x3C\x8A\xBC\x17\xF5\xFB\xDC\x0E"s},
        {3880, "\x00\x00"s}}},
      {"libmdb crash",
       Kind::Access,
       {{13594, "\x96\xBE\xA9\x40\x9C\x3E\x62\x2E\x8C\x6B"s},
        {8247, "\x94"s},
        {28311, "\xCB"s},
        {16410, "\x84"s},
        {189, "\x0A\x08\x1A\xA8"s}}},
  };
  for (const Regression& c : cases) {
    TempFolder dir;
    std::string error;
    EXPECT_TRUE(ReadsSafely(c.kind, dir, Apply(FixtureBytes(c.kind, dir), c.patches), error))
        << c.label << ": " << error;
  }
}

}  // namespace
