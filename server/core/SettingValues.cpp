#include "SettingValues.h"

#include <stdexcept>

namespace vosk {

double ReadTimeSetting(DbHelpers& helpers, const SettingKey& key, const BadSettingReport& bad) {
  QString value = helpers.ReadSysInfo(key);
  if (auto parsed = platform::ParseTimeOfDay(value.toStdString())) return *parsed;
  if (bad) bad(key.name, value);
  return *platform::ParseTimeOfDay(key.defaultValue);
}

platform::DateTime ReadDateSetting(DbHelpers& helpers, const SettingKey& key,
                                   const BadSettingReport& bad) {
  QString value = helpers.ReadSysInfo(key);
  if (auto parsed = platform::DateTime::Parse(value.toStdString())) return parsed->Date();
  if (bad) bad(key.name, value);
  return platform::DateTime::Parse(key.defaultValue)->Date();
}

void StoreAuditDate(ServerDatabase& db, const platform::DateTime& date) {
  // A replacing write: on a database without the row an update alone would change nothing, and
  // the scheduler would audit the same day again within the hour.
  QString text = QString::fromStdString(date.DateText());
  auto& q = db.ADOQ;
  if (q.Execute("update sysinfo set sysdes = $1 where sysname = 'YSDate'", {text}) == 0)
    q.Execute("insert into sysinfo (sysname, sysdes) values ('YSDate', $1)", {text});
  q.Open("select sysdes from sysinfo where sysname = 'YSDate' and sysdes = $1", {text});
  bool stored = !q.Eof();
  q.Close();
  if (!stored) throw std::runtime_error("YSDate was not stored");
}

}  // namespace vosk
