// Access files through mdbtools' libmdb. libmdb walks the catalog, the table definitions and
// the data pages; this layer adds what libmdb leaves out: it checks the file and its database
// password itself, reads date-times, money and numbers from the raw row bytes (libmdb's texts of
// them depend on the locale and go wrong outside 1899-4637), tells null from the empty text,
// and turns libmdb's messages on the standard error stream into errors.
#include <glib.h>  // libmdb's header needs glib's declarations first
#include <mdbtools.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "store/FileNames.h"
#include "store/JetHeader.h"
#include "store/OleDate.h"
#include "store/Rc4.h"
#include "store/ScanPlan.h"
#include "store/StderrCapture.h"
#include "store/Store.h"
#include "store/TextCodec.h"

namespace platform::store {

namespace {

constexpr std::size_t kChunkRows = 256;
// Memo texts come through libmdb's bound buffers; every bound buffer has this size.
constexpr std::size_t kBindSize = 65536;

std::string Describe(const std::filesystem::path& file, const std::string& what,
                     const std::string& messages = {}) {
  std::string text = file.string() + ": " + what;
  if (!messages.empty()) text += " (" + messages + ")";
  return text;
}

ColumnType TypeOf(int mdbType) {
  switch (mdbType) {
    case MDB_BOOL:
      return ColumnType::Boolean;
    case MDB_BYTE:
      return ColumnType::Byte;
    case MDB_INT:
      return ColumnType::Integer;
    case MDB_LONGINT:
      return ColumnType::Long;
    case MDB_MONEY:
      return ColumnType::Money;
    case MDB_FLOAT:
      return ColumnType::Single;
    case MDB_DOUBLE:
      return ColumnType::Double;
    case MDB_DATETIME:
      return ColumnType::DateTime;
    case MDB_TEXT:
      return ColumnType::Text;
    case MDB_MEMO:
      return ColumnType::Memo;
    default:
      return ColumnType::Other;
  }
}

std::size_t FixedSize(int mdbType) {
  switch (mdbType) {
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    default:
      return 0;
  }
}

template <typename T>
T ReadLe(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);  // the files are little-endian, like this machine
  return value;
}

// The checked, password-verified header of the file as it is now.
JetHeader CheckFile(const std::filesystem::path& file, const std::optional<std::string>& password) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw StoreError(StoreErrorKind::CannotOpen, Describe(file, "cannot be opened"));
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(in.tellg());
  if (size == 0) throw StoreError(StoreErrorKind::CannotOpen, Describe(file, "the file is empty"));
  in.seekg(0);
  std::vector<std::uint8_t> page(std::min<std::size_t>(size, 4096));
  in.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size()));
  if (!in) throw StoreError(StoreErrorKind::CannotOpen, Describe(file, "cannot be read"));

  JetHeader header;
  try {
    header = ReadJetHeader(page.data(), page.size());
  } catch (const StoreError& e) {
    throw StoreError(e.Kind(), Describe(file, e.what()));
  }
  if (size % header.pageSize != 0 || size < 3 * header.pageSize)
    throw StoreError(StoreErrorKind::CannotOpen,
                     Describe(file, "the file is incomplete; it may still be being written"));
  if (!header.password.empty() && password.value_or(std::string()) != header.password)
    throw StoreError(StoreErrorKind::WrongPassword, Describe(file, "wrong database password"));
  return header;
}

// libmdb follows a table's usage maps without checking them, and a damaged map pointer makes
// it read outside its buffers. The maps of a table are therefore checked here, from the raw
// pages, before libmdb reads the table.
class PageReader {
 public:
  PageReader(const std::filesystem::path& file, const JetHeader& header)
      : file_(file), in_(file, std::ios::binary), header_(header) {
    in_.seekg(0, std::ios::end);
    pages_ = static_cast<std::uint32_t>(static_cast<std::size_t>(in_.tellg()) / header.pageSize);
  }

  std::vector<std::uint8_t> Page(std::uint32_t number) {
    if (number == 0 || number >= pages_) Damaged("a page pointer leads outside the file");
    std::vector<std::uint8_t> page(header_.pageSize);
    in_.seekg(static_cast<std::streamoff>(number) * static_cast<std::streamoff>(header_.pageSize));
    if (!in_.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(page.size())))
      Damaged("a page cannot be read");
    if (header_.pageKey != 0) {  // encoded pages: RC4 under the key mixed with the page number
      const std::uint32_t key = header_.pageKey ^ number;
      const std::uint8_t bytes[4] = {
          static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
          static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
      Rc4Apply(bytes, 4, page.data(), page.size());
    }
    return page;
  }

  void CheckTable(std::uint32_t definitionPage) {
    const std::vector<std::uint8_t> tdef = Page(definitionPage);
    if (tdef[0] != 0x02) Damaged("a table definition page is not one");
    const bool jet3 = header_.version == JetVersion::Jet3;
    CheckMap(ReadLe<std::uint32_t>(&tdef[jet3 ? 35 : 55]));
    CheckMap(ReadLe<std::uint32_t>(&tdef[jet3 ? 39 : 59]));
  }

 private:
  [[noreturn]] void Damaged(const std::string& what) const {
    throw StoreError(StoreErrorKind::Damaged, Describe(file_, what));
  }

  void CheckMap(std::uint32_t pageRow) {
    const std::vector<std::uint8_t> page = Page(pageRow >> 8);
    const std::size_t row = pageRow & 0xFF;
    const std::size_t countAt = header_.version == JetVersion::Jet3 ? 8 : 12;
    const std::size_t count = ReadLe<std::uint16_t>(&page[countAt]);
    if (page[0] != 0x01 || row >= count || countAt + 2 + 2 * count > header_.pageSize)
      Damaged("a usage map pointer is broken");
    const std::size_t start = ReadLe<std::uint16_t>(&page[countAt + 2 + 2 * row]) & 0x1FFFu;
    const std::size_t end =
        row == 0 ? header_.pageSize : ReadLe<std::uint16_t>(&page[countAt + 2 * row]) & 0x1FFFu;
    if (start < countAt + 2 + 2 * count || end > header_.pageSize || start >= end)
      Damaged("a usage map lies outside its page");
    const std::size_t size = end - start;
    if (page[start] == 0x00) {
      if (size < 5) Damaged("a usage map is cut short");
    } else if (page[start] == 0x01) {
      for (std::size_t at = start + 1; at + 4 <= end; at += 4) {
        const std::uint32_t mapPage = ReadLe<std::uint32_t>(&page[at]);
        if (mapPage != 0 && Page(mapPage)[0] != 0x05) Damaged("a usage map page is not one");
      }
    } else {
      Damaged("a usage map has an unknown type");
    }
  }

  std::filesystem::path file_;
  std::ifstream in_;
  JetHeader header_;
  std::uint32_t pages_ = 0;
};

// One libmdb handle on the file, for the length of one call.
class Session {
 public:
  Session(const std::filesystem::path& file, const std::optional<std::string>& password)
      : file_(file), header_(CheckFile(file, password)) {
    PageReader(file_, header_).CheckTable(2);  // the catalog, MSysObjects
    StderrCapture capture;
    mdb_ = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (!mdb_) {
      throw StoreError(StoreErrorKind::CannotOpen,
                       Describe(file, "libmdb cannot open the file", capture.Finish()));
    }
    mdb_set_bind_size(mdb_, kBindSize);
    const bool catalog = mdb_read_catalog(mdb_, MDB_TABLE) != nullptr;
    if (!catalog || capture.HasOutput()) {
      // The destructor does not run for a half-built session: close the file here.
      mdb_close(mdb_);
      mdb_ = nullptr;
      throw StoreError(StoreErrorKind::Damaged,
                       Describe(file, "the table catalog cannot be read", capture.Finish()));
    }
  }

  ~Session() {
    if (mdb_) {
      StderrCapture capture;
      mdb_close(mdb_);
    }
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  MdbHandle* mdb() const { return mdb_; }
  const JetHeader& header() const { return header_; }
  const std::filesystem::path& file() const { return file_; }

  std::vector<MdbCatalogEntry*> Tables(bool userOnly) const {
    std::vector<MdbCatalogEntry*> out;
    if (!mdb_->catalog) return out;
    for (guint i = 0; i < mdb_->catalog->len; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
      if (entry->object_type != MDB_TABLE) continue;
      if (userOnly && (static_cast<guint32>(entry->flags) & 0x80000002u) != 0) continue;
      out.push_back(entry);
    }
    return out;
  }

  MdbCatalogEntry* FindTable(std::string_view name) const {
    const std::vector<MdbCatalogEntry*> tables = Tables(false);
    std::vector<std::string> names;
    for (MdbCatalogEntry* e : tables) names.emplace_back(e->object_name);
    const int i = FindName(names, name);
    if (i < 0)
      throw StoreError(StoreErrorKind::MissingTable,
                       Describe(file_, "no table " + std::string(name)));
    return tables[static_cast<std::size_t>(i)];
  }

 private:
  std::filesystem::path file_;
  JetHeader header_;
  MdbHandle* mdb_ = nullptr;
};

// A table definition read by libmdb, with its columns.
class Table {
 public:
  Table(const Session& session, std::string_view name) {
    MdbCatalogEntry* entry = session.FindTable(name);
    PageReader(session.file(), session.header())
        .CheckTable(static_cast<std::uint32_t>(entry->table_pg));
    StderrCapture capture;
    table_ = mdb_read_table(entry);
    const bool columns = table_ && mdb_read_columns(table_) != nullptr;
    if (!columns || capture.HasOutput()) {
      if (table_) mdb_free_tabledef(table_);
      table_ = nullptr;
      throw StoreError(StoreErrorKind::Damaged,
                       Describe(session.file(),
                                "the definition of table " + std::string(name) + " cannot be read",
                                capture.Finish()));
    }
  }
  ~Table() {
    if (table_) {
      StderrCapture capture;
      mdb_free_tabledef(table_);
    }
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  MdbTableDef* def() const { return table_; }
  MdbColumn* Column(std::size_t i) const {
    return static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
  }
  std::vector<ColumnInfo> Columns() const {
    std::vector<ColumnInfo> out;
    for (guint i = 0; i < table_->num_cols; ++i) {
      MdbColumn* c = Column(i);
      out.push_back({c->name, TypeOf(c->col_type), c->col_size});
    }
    return out;
  }

 private:
  MdbTableDef* table_ = nullptr;
};

// Reads the fields of the row libmdb fetched last.
class RowReader {
 public:
  RowReader(const Session& session, const Table& table, const ScanPlan& plan)
      : mdb_(session.mdb()),
        table_(table.def()),
        jet3_(session.header().version == JetVersion::Jet3),
        pageSize_(session.header().pageSize),
        decoder_(session.header().codePage),
        file_(session.file()) {
    for (std::size_t source : plan.sources) {
      MdbColumn* col = table.Column(source);
      columns_.push_back(col);
      buffers_.emplace_back();
      if (col->col_type == MDB_MEMO) {
        buffers_.back().assign(kBindSize, '\0');
        col->bind_ptr = buffers_.back().data();
      }
    }
  }

  void Read(std::vector<Value>& values) {
    for (std::size_t i = 0; i < columns_.size(); ++i) values[i] = ReadColumn(i);
  }

 private:
  [[noreturn]] void Bad(const MdbColumn* col, const std::string& what) const {
    throw StoreError(StoreErrorKind::Damaged,
                     Describe(file_, std::string("column ") + col->name + ": " + what));
  }

  Value ReadColumn(std::size_t i) {
    MdbColumn* col = columns_[i];
    const int type = col->col_type;
    const int len = col->cur_value_len;
    if (type == MDB_BOOL) return Value::Boolean(len == 0);  // libmdb keeps "is null" there
    if (len == 0) {
      if ((type == MDB_TEXT || type == MDB_MEMO) && !IsNull(col)) return Value::Text({});
      return Value();
    }
    // libmdb does not check that a damaged row's offsets stay inside the page.
    if (len < 0 || col->cur_value_start < 0 ||
        static_cast<std::size_t>(col->cur_value_start) + static_cast<std::size_t>(len) > pageSize_)
      Bad(col, "a value lies outside its page");
    const std::size_t start = static_cast<std::size_t>(col->cur_value_start);
    const std::size_t need = FixedSize(type);
    if (need && static_cast<std::size_t>(len) < need) Bad(col, "a value is cut short");
    const unsigned char* p = mdb_->pg_buf + start;
    switch (type) {
      case MDB_BYTE:
        return Value::Long(p[0]);
      case MDB_INT:
        return Value::Long(ReadLe<std::int16_t>(p));
      case MDB_LONGINT:
        return Value::Long(ReadLe<std::int32_t>(p));
      case MDB_MONEY:
        return Value::Currency(Money::FromUnits(ReadLe<std::int64_t>(p)));
      case MDB_FLOAT:
        return Value::Double(ReadLe<float>(p));
      case MDB_DOUBLE:
        return Value::Double(ReadLe<double>(p));
      case MDB_DATETIME: {
        const double days = ReadLe<double>(p);
        auto date = DateTimeFromOleDays(days);
        if (!date)
          throw StoreError(StoreErrorKind::BadValue,
                           Describe(file_, std::string("column ") + col->name +
                                               ": not a date-time: " + DoubleToText(days)));
        return Value::Date(*date);
      }
      case MDB_TEXT: {
        if (jet3_)
          return Value::Text(decoder_.Decode(
              std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len))));
        return Value::Text(DecodeJet4Text(p, static_cast<std::size_t>(len)));
      }
      case MDB_MEMO: {
        const std::vector<char>& buffer = buffers_[i];
        const std::size_t n = strnlen(buffer.data(), buffer.size());
        if (n + 1 >= buffer.size())
          throw StoreError(
              StoreErrorKind::BadValue,
              Describe(file_, std::string("column ") + col->name + ": a memo longer than 64 KB"));
        return Value::Text(std::string(buffer.data(), n));
      }
      default:
        return Value();
    }
  }

  // Null and the empty text both leave libmdb with no bytes; the row's null mask tells them
  // apart (a set bit means "not null").
  bool IsNull(const MdbColumn* col) const {
    int rowStart = 0;
    std::size_t rowSize = 0;
    if (table_->cur_row == 0 ||
        mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &rowStart, &rowSize) != 0)
      return true;
    rowStart &= 0x1FFF;
    const unsigned char* row = mdb_->pg_buf + rowStart;
    if (rowSize < (jet3_ ? 1u : 2u)) return true;
    const int rowColumns = jet3_ ? row[0] : (row[0] | (row[1] << 8));
    if (col->col_num >= rowColumns) return true;  // a column added after the row was written
    const std::size_t maskSize = static_cast<std::size_t>(rowColumns + 7) / 8;
    if (maskSize > rowSize) return true;
    const unsigned char* mask = row + rowSize - maskSize;
    return (mask[col->col_num / 8] & (1 << (col->col_num % 8))) == 0;
  }

  MdbHandle* mdb_;
  MdbTableDef* table_;
  bool jet3_;
  std::size_t pageSize_;
  CodePageDecoder decoder_;
  std::filesystem::path file_;
  std::vector<MdbColumn*> columns_;
  std::vector<std::vector<char>> buffers_;
};

class MdbStore : public Store {
 public:
  MdbStore(std::filesystem::path file, std::optional<std::string> password)
      : file_(std::move(file)), password_(std::move(password)) {
    Session check(file_, password_);
  }

  std::vector<std::string> TableNames() override {
    Session session(file_, password_);
    std::vector<std::string> names;
    for (MdbCatalogEntry* e : session.Tables(true)) names.emplace_back(e->object_name);
    return names;
  }

  std::vector<ColumnInfo> Columns(std::string_view table) override {
    Session session(file_, password_);
    return Table(session, table).Columns();
  }

  std::size_t Scan(const ScanRequest& request, const RowHandler& onRow) override {
    Session session(file_, password_);
    Table table(session, request.table);
    const ScanPlan plan = MakeScanPlan(table.Columns(), request);
    RowReader reader(session, table, plan);
    RowSink sink(plan, onRow);

    mdb_rewind_table(table.def());
    std::vector<Value> values(plan.names.size());
    std::vector<std::vector<Value>> chunk;
    bool more = true;
    while (more) {
      chunk.clear();
      {
        StderrCapture capture;
        while (chunk.size() < kChunkRows) {
          if (!mdb_fetch_row(table.def())) {
            more = false;
            break;
          }
          reader.Read(values);
          if (sink.Keeps(values)) chunk.push_back(values);
        }
        const std::string messages = capture.Finish();
        if (!messages.empty())
          throw StoreError(StoreErrorKind::Damaged,
                           Describe(file_, "table " + request.table + " is damaged", messages));
      }
      for (const std::vector<Value>& row : chunk)
        if (!sink.Deliver(row)) return sink.Delivered();
    }
    return sink.Delivered();
  }

 private:
  std::filesystem::path file_;
  std::optional<std::string> password_;
};

}  // namespace

std::unique_ptr<Store> OpenAccessStore(const std::filesystem::path& file,
                                       const std::optional<std::string>& password) {
  auto found = FindFileIgnoringCase(file.parent_path().empty() ? "." : file.parent_path(),
                                    file.filename().string());
  if (!found) throw StoreError(StoreErrorKind::CannotOpen, Describe(file, "no such file"));
  return std::make_unique<MdbStore>(*found, password);
}

}  // namespace platform::store
