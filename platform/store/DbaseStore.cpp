// dBase 5 tables (.dbf), read by a small reader of our own: a 32-byte header, 32-byte field
// descriptors ending with 0x0D, then fixed-width records that start with a deletion flag.
// Texts are GBK, as the call-accounting programs wrote them on Chinese Windows.
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

#include "store/FileNames.h"
#include "store/NameMatch.h"
#include "store/ScanPlan.h"
#include "store/Store.h"
#include "store/TextCodec.h"

namespace platform::store {

namespace {

// The code page handed to every decoder in this file, for field names and text values alike.
constexpr int kGbk = 936;
// Scan reads this many records per read call, into a buffer of kBlockRecords × recordSize bytes.
constexpr std::size_t kBlockRecords = 512;

// A field's bytes start at record + 1 + offset and span length bytes.
struct DbfField {
  std::string name;
  char type = 'C';
  std::size_t offset = 0;  // within the record, after the deletion flag
  std::size_t length = 0;
  int decimals = 0;
};

// records is the header's count, headerSize is where the first record starts, and recordSize
// includes the deletion-flag byte.
struct DbfTable {
  std::filesystem::path file;
  std::uint32_t records = 0;
  std::size_t headerSize = 0;
  std::size_t recordSize = 0;
  std::vector<DbfField> fields;
};

std::string Where(const std::filesystem::path& file, const std::string& what) {
  return file.string() + ": " + what;
}

// Every failure message is prefixed with the file path, via Where.
[[noreturn]] void Fail(StoreErrorKind kind, const std::filesystem::path& file,
                       const std::string& what) {
  throw StoreError(kind, Where(file, what));
}

// A number with no decimals and at most 9 characters fits in 32 bits even when it is all nines.
// With length 9 it reads as Long, and with length 10 or any decimals it reads as Double.
ColumnType TypeOf(const DbfField& f) {
  switch (f.type) {
    case 'C':
      return ColumnType::Text;
    case 'N':
    case 'F':
      return (f.decimals == 0 && f.length <= 9) ? ColumnType::Long : ColumnType::Double;
    case 'D':
      return ColumnType::DateTime;
    case 'L':
      return ColumnType::Boolean;
    default:
      return ColumnType::Other;
  }
}

// Reads the fixed header and the descriptors and checks them against the file size; it throws on
// anything inconsistent. The stream is left just past the header.
DbfTable ReadHeader(const std::filesystem::path& file, std::ifstream& in) {
  DbfTable table;
  table.file = file;
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  if (fileSize == 0) Fail(StoreErrorKind::CannotOpen, file, "the file is empty");
  unsigned char h[32];
  if (fileSize < sizeof h || !in.read(reinterpret_cast<char*>(h), sizeof h))
    Fail(StoreErrorKind::CannotOpen, file, "too short for a dBase table");
  // Only the low three bits of the first byte are compared; the higher bits are ignored.
  const unsigned version = h[0] & 0x07;
  if (version != 3 && version != 4 && version != 5)
    Fail(StoreErrorKind::CannotOpen, file, "not a dBase table");
  // The counts in the header are little-endian: the record count is in bytes 4 to 7, the header
  // size in 8 and 9, and the record size in 10 and 11.
  table.records = static_cast<std::uint32_t>(h[4] | (h[5] << 8) | (h[6] << 16)) |
                  (static_cast<std::uint32_t>(h[7]) << 24);
  table.headerSize = static_cast<std::size_t>(h[8] | (h[9] << 8));
  table.recordSize = static_cast<std::size_t>(h[10] | (h[11] << 8));
  // 33 is the 32-byte fixed header plus at least the 0x0D terminator.
  if (table.headerSize < 33 || table.recordSize < 1 || table.headerSize > fileSize)
    Fail(StoreErrorKind::CannotOpen, file, "not a dBase table (impossible header)");

  std::vector<unsigned char> descriptors(table.headerSize - 32);
  if (!in.read(reinterpret_cast<char*>(descriptors.data()),
               static_cast<std::streamsize>(descriptors.size())))
    Fail(StoreErrorKind::CannotOpen, file, "the header is incomplete");
  std::size_t offset = 0;
  bool ended = false;
  // The terminator may sit at any 32-byte step. A trailing partial descriptor stops the loop with
  // ended still false, which is reported as damage below.
  for (std::size_t pos = 0; pos < descriptors.size(); pos += 32) {
    if (descriptors[pos] == 0x0D) {
      ended = true;
      break;
    }
    if (pos + 32 > descriptors.size()) break;
    const unsigned char* d = &descriptors[pos];
    DbfField f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    // The name takes up to 11 bytes and stops at the first NUL.
    f.name = CodePageDecoder(kGbk).Decode(std::string_view(reinterpret_cast<const char*>(d), n));
    f.type = static_cast<char>(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    // For text fields, byte 17 is the high byte of the length, so d[16] = 0x2C with d[17] = 0x01
    // gives 300.
    if (f.type == 'C') f.length |= static_cast<std::size_t>(d[17]) << 8;  // long text fields
    if (f.type == 'C') f.decimals = 0;
    f.offset = offset;
    offset += f.length;
    table.fields.push_back(std::move(f));
  }
  if (!ended || table.fields.empty())
    Fail(StoreErrorKind::Damaged, file, "the field list is not terminated");
  // The record is one flag byte plus the field widths, so fields of 10 and 8 bytes need a
  // recordSize of 19.
  if (offset + 1 != table.recordSize)
    Fail(StoreErrorKind::Damaged, file, "the fields do not add up to the record size");
  // The product is computed in 64 bits, so a large count cannot wrap. Bytes beyond the records are
  // allowed.
  if (table.headerSize + static_cast<std::uint64_t>(table.records) * table.recordSize > fileSize)
    Fail(StoreErrorKind::CannotOpen, file,
         "the file is shorter than its records; it may still be being written");
  return table;
}

// Strips the space and NUL padding that writers put after the value.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Only leading spaces are removed at the front, not NULs.
std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

class DbfReader {
 public:
  DbfReader() : decoder_(kGbk) {}

  // Throws BadValue through Bad when a number or date cannot be read. Blank or marked-empty fields
  // give a null Value.
  Value Read(const DbfTable& t, const DbfField& f, const char* record) {
    const std::string_view raw(record + 1 + f.offset, f.length);
    switch (f.type) {
      case 'C':
        // Only trailing padding is cut; leading spaces of a text are kept.
        return Value::Text(decoder_.Decode(TrimRight(raw)));
      case 'N':
      case 'F': {
        const std::string_view s = Trim(raw);
        // Blank, or filled with '*' as shapelib and ArcView mark a null number.
        if (s.find_first_not_of('*') == std::string_view::npos) return Value();
        // from_chars does not accept a leading '+', so it is skipped by hand.
        const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
        // A whole-number field is tried as an integer first. "12.0" fails that parse and goes
        // through the double path below, where it is accepted as 12.
        if (TypeOf(f) == ColumnType::Long) {
          long long v = 0;
          auto r = std::from_chars(begin, s.data() + s.size(), v);
          if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return Value::Long(v);
        }
        double d = 0;
        auto r = std::from_chars(begin, s.data() + s.size(), d);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
          Bad(t, f, "not a number: '" + std::string(s) + "'");
        if (TypeOf(f) != ColumnType::Long) return Value::Double(d);
        // A whole-number field holding "12.5" is refused rather than cut to 12; "12." or
        // "1.2e1" are whole numbers written another way.
        if (d != std::trunc(d) || std::fabs(d) > 1e15)
          Bad(t, f, "not a whole number: '" + std::string(s) + "'");
        return Value::Long(static_cast<long long>(d));
      }
      case 'D': {
        const std::string_view s = Trim(raw);
        // Blank, or zeros as some writers mark an empty date.
        if (s.find_first_not_of('0') == std::string_view::npos) return Value();
        std::optional<DateTime> date;
        // Only the 8-character YYYYMMDD form is accepted; it is rewritten with dashes for
        // DateTime::Parse.
        if (s.size() == 8)
          date = DateTime::Parse(std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) +
                                 "-" + std::string(s.substr(6, 2)));
        if (!date) Bad(t, f, "not a date: '" + std::string(s) + "'");
        return Value::Date(*date);
      }
      case 'L': {
        // Any letter outside the two sets, such as '?' or a blank, reads as null.
        const char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return Value::Boolean(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return Value::Boolean(false);
        return Value();
      }
      // Types that TypeOf lists as Other are never read and always give null.
      default:
        return Value();
    }
  }

 private:
  [[noreturn]] static void Bad(const DbfTable& t, const DbfField& f, const std::string& what) {
    Fail(StoreErrorKind::BadValue, t.file, "field " + f.name + ": " + what);
  }
  CodePageDecoder decoder_;
};

class DbaseStore : public Store {
 public:
  // The error_code form keeps is_directory from throwing, so a missing folder becomes a CannotOpen
  // StoreError.
  explicit DbaseStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec))
      Fail(StoreErrorKind::CannotOpen, folder_, "no such folder");
  }

  std::vector<std::string> TableNames() override {
    return TableNamesWithExtension(folder_, ".dbf");
  }

  // Reads only the header; the local stream closes when Columns returns.
  std::vector<ColumnInfo> Columns(std::string_view table) override {
    std::ifstream in;
    return ColumnsOf(Open(table, in));
  }

  // plan.sources holds an index into table.fields for each requested column. The one values vector
  // is refilled for each row. Returns the number of rows the sink delivered.
  std::size_t Scan(const ScanRequest& request, const RowHandler& onRow) override {
    std::ifstream in;
    const DbfTable table = Open(request.table, in);
    const ScanPlan plan = MakeScanPlan(ColumnsOf(table), request);
    RowSink sink(plan, onRow);
    DbfReader reader;
    std::vector<Value> values(plan.names.size());
    std::vector<char> block(kBlockRecords * table.recordSize);
    in.seekg(static_cast<std::streamoff>(table.headerSize));
    std::uint32_t left = table.records;
    while (left > 0) {
      const std::uint32_t n = std::min<std::uint32_t>(left, kBlockRecords);
      // The header check already proved the file long enough, so a failed read here means the file
      // changed or the I/O failed.
      if (!in.read(block.data(), static_cast<std::streamsize>(n * table.recordSize)))
        Fail(StoreErrorKind::CannotOpen, table.file, "the records cannot be read");
      left -= n;
      for (std::uint32_t r = 0; r < n; ++r) {
        const char* record = block.data() + r * table.recordSize;
        if (record[0] == '*') continue;                  // deleted
        if (record[0] == 0x1A) return sink.Delivered();  // end-of-file mark before the count
        for (std::size_t i = 0; i < plan.sources.size(); ++i)
          values[i] = reader.Read(table, table.fields[plan.sources[i]], record);
        // A false return from Offer stops the scan early.
        if (!sink.Offer(values)) return sink.Delivered();
      }
    }
    return sink.Delivered();
  }

 private:
  // The caller owns the stream, so it stays open past the header for Scan to read the records. The
  // table name is looked up as "<table>.dbf", ignoring case.
  DbfTable Open(std::string_view table, std::ifstream& in) {
    auto file = FindFileIgnoringCase(folder_, std::string(table) + ".dbf");
    if (!file)
      throw StoreError(StoreErrorKind::MissingTable,
                       Where(folder_, "no table " + std::string(table)));
    in.open(*file, std::ios::binary);
    if (!in) Fail(StoreErrorKind::CannotOpen, *file, "cannot be opened");
    return ReadHeader(*file, in);
  }

  // size is the field width in bytes, as the header gives it.
  static std::vector<ColumnInfo> ColumnsOf(const DbfTable& t) {
    std::vector<ColumnInfo> out;
    for (const DbfField& f : t.fields)
      out.push_back({f.name, TypeOf(f), static_cast<int>(f.length)});
    return out;
  }

  std::filesystem::path folder_;
};

}  // namespace

// Throws StoreError when the folder is not a directory.
std::unique_ptr<Store> OpenDbaseStore(const std::filesystem::path& folder) {
  return std::make_unique<DbaseStore>(folder);
}

}  // namespace platform::store
