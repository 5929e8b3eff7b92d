#include "SettingValues.h"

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

}  // namespace vosk
