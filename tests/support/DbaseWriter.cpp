#include "DbaseWriter.h"

#include <shapefil.h>

#include <stdexcept>

#include "store/TextCodec.h"

namespace testing_support {

using platform::store::Value;
using platform::store::ValueType;

void WriteDbaseTable(const std::filesystem::path& file, const std::vector<DbfColumn>& columns,
                     const std::vector<DbfRow>& rows) {
  DBFHandle dbf = DBFCreateEx(file.c_str(), "LDID/122");  // 122: Chinese GBK
  if (!dbf) throw std::runtime_error("shapelib cannot create " + file.string());
  for (const DbfColumn& c : columns) {
    if (DBFAddNativeFieldType(dbf, c.name.c_str(), c.type, c.width, c.decimals) < 0) {
      DBFClose(dbf);
      throw std::runtime_error("shapelib refuses field " + c.name);
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int record = static_cast<int>(r);
    for (std::size_t f = 0; f < columns.size(); ++f) {
      const int field = static_cast<int>(f);
      const Value& v = rows[r].cells.at(f);
      const DbfColumn& c = columns[f];
      int ok = 1;
      if (v.IsNull()) {
        ok = DBFWriteNULLAttribute(dbf, record, field);
      } else if (c.type == 'C') {
        const std::string gbk = platform::store::EncodeCodePage(936, v.AsText());
        ok = DBFWriteStringAttribute(dbf, record, field, gbk.c_str());
      } else if (c.type == 'N' || c.type == 'F') {
        ok = v.Type() == ValueType::Text
                 ? DBFWriteStringAttribute(dbf, record, field, v.AsText().c_str())
                 : DBFWriteDoubleAttribute(dbf, record, field, v.AsDouble());
      } else if (c.type == 'D') {
        const std::string text = v.Type() == ValueType::Text
                                     ? v.AsText()
                                     : v.AsDateTime().DateText().erase(7, 1).erase(4, 1);
        // shapelib formats D fields as numbers; the raw "yyyymmdd" goes in directly.
        ok = DBFWriteAttributeDirectly(dbf, record, field, const_cast<char*>(text.c_str()));
      } else if (c.type == 'L') {
        ok = DBFWriteLogicalAttribute(dbf, record, field, v.AsBoolean() ? 'T' : 'F');
      }
      if (!ok) {
        DBFClose(dbf);
        throw std::runtime_error("shapelib cannot write field " + c.name);
      }
    }
    if (rows[r].deleted) DBFMarkRecordDeleted(dbf, record, 1);
  }
  DBFClose(dbf);
}

}  // namespace testing_support
