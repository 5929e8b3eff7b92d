/*
 * Loads the rate tables into memory in one go. PhoneFL rows become rate classes keyed by FLID,
 * three one-column tables become sets of texts, and the first PhoneCTIP row gives the IP prefix.
 * Rows come in the order each query returns them.
 */
#include "RateTables.h"

#include <optional>

namespace vosk::phone {

namespace {

QString TextOf(const platform::DbField& field) {
  return QString::fromStdString(field.Text());
}

// The non-null values of a query's only column.
QSet<QString> Keys(platform::Database& db, const std::string& sql) {
  QSet<QString> keys;
  const platform::ResultSet rows = db.Query(sql);
  for (int row = 0; row < rows.RowCount(); ++row) {
    const platform::DbField field = rows.Field(row, 0);
    if (!field.IsNull()) keys.insert(TextOf(field));
  }
  return keys;
}

// numeric(19,4) text, exactly; null reads as 0.
std::optional<Money> AmountOf(const platform::DbField& field) {
  // A null amount becomes an empty Money; only text that Money::Parse rejects yields nullopt.
  if (field.IsNull()) return Money{};
  return Money::Parse(field.Text());
}

}  // namespace

RateTables LoadRateTables(platform::Database& db) {
  RateTables tables;

  const platform::ResultSet fl =
      db.Query("select FLID, firTime, firCount, unitTime, unitCount from PhoneFL");
  for (int row = 0; row < fl.RowCount(); ++row) {
    if (fl.Field(row, "FLID").IsNull()) continue;
    const std::optional<Money> firCount = AmountOf(fl.Field(row, "firCount"));
    const std::optional<Money> unitCount = AmountOf(fl.Field(row, "unitCount"));
    // A skipped row leaves its FLID absent, so every call of that class throws RatingError.
    if (!firCount || !unitCount) continue;
    // A second row with the same FLID replaces the first.
    tables.classes[static_cast<int>(fl.Field(row, "FLID").Int())] =
        RateClass{static_cast<int>(fl.Field(row, "firTime").Int()), *firCount,
                  static_cast<int>(fl.Field(row, "unitTime").Int()), *unitCount};
  }

  tables.freeNumbers = Keys(db, "select FreePhoneID from PhoneFree");
  tables.zonePrefixes = Keys(db, "select PhoneQuJianID from PhoneQuJian");
  tables.extensions = Keys(db, "select phoneNo from phone");

  const platform::ResultSet ip =
      db.Query("select PhoneCTIPID from PhoneCTIP order by ctid limit 1");
  // hasIpPrefix is set whenever the table has a row, whatever the prefix text is.
  if (ip.RowCount() > 0) {
    tables.hasIpPrefix = true;
    tables.ipPrefix = TextOf(ip.Field(0, 0));
  }
  return tables;
}

}  // namespace vosk::phone
