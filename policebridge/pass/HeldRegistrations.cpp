#include "HeldRegistrations.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vosk::police {

namespace {

using R = PoliceRegistration;

// The fields as they are named in a held registration's text.
constexpr std::pair<const char*, QString R::*> kFields[] = {
    {"name", &R::name},
    {"idNumber", &R::idNumber},
    {"sexCode", &R::sexCode},
    {"birthDate", &R::birthDate},
    {"regionCode", &R::regionCode},
    {"address", &R::address},
    {"policeRoom", &R::policeRoom},
    {"recordKey", &R::recordKey},
    {"idDocumentKind", &R::idDocumentKind},
    {"surname", &R::surname},
    {"givenName", &R::givenName},
    {"chineseName", &R::chineseName},
    {"nationality", &R::nationality},
    {"entryDate", &R::entryDate},
    {"stayUntil", &R::stayUntil},
};

QString ToJson(const PoliceRegistration& registration) {
  QJsonObject object;
  for (const auto& [name, field] : kFields) object.insert(QLatin1String(name), registration.*field);
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool FromJson(const QString& text, PoliceRegistration& registration) {
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isObject()) return false;
  const QJsonObject object = document.object();
  for (const auto& [name, field] : kFields) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString() && !value.isUndefined()) return false;
    registration.*field = value.toString();
  }
  return true;
}

}  // namespace

std::vector<HeldRegistration> HeldRegistrations::Load() {
  const auto rows = db_.Query(
      "select Kind, RecordKey, Registration, Reason from PoliceHeld "
      "order by FirstTime, Kind, RecordKey");
  std::vector<HeldRegistration> held;
  for (int i = 0; i < rows.RowCount(); ++i) {
    HeldRegistration h;
    const long long kind = rows.Field(i, "Kind").Int();
    h.readable =
        kind >= 0 && kind <= static_cast<int>(RegistrationKind::kKind5) &&
        FromJson(QString::fromStdString(rows.Field(i, "Registration").Text()), h.registration);
    if (h.readable) h.kind = static_cast<RegistrationKind>(kind);
    // The key the row is known by, whatever its text holds.
    h.registration.recordKey = QString::fromStdString(rows.Field(i, "RecordKey").Text());
    h.reason = QString::fromStdString(rows.Field(i, "Reason").Text());
    held.push_back(std::move(h));
  }
  return held;
}

bool HeldRegistrations::Hold(RegistrationKind kind, const PoliceRegistration& registration,
                             const QString& reason, const platform::DateTime& now) {
  const platform::DbParams params{static_cast<int>(kind), registration.recordKey,
                                  ToJson(registration), reason, now};
  if (db_.Exec("insert into PoliceHeld (Kind, RecordKey, Registration, Reason, FirstTime, "
               "LastTime) values ($1, $2, $3, $4, $5, $5) on conflict (Kind, RecordKey) do nothing",
               params) == 1)
    return true;
  db_.Exec(
      "update PoliceHeld set Registration = $3, Reason = $4, LastTime = $5, Tries = Tries + 1 "
      "where Kind = $1 and RecordKey = $2",
      params);
  return false;
}

void HeldRegistrations::Release(RegistrationKind kind, const QString& recordKey) {
  db_.Exec("delete from PoliceHeld where Kind = $1 and RecordKey = $2",
           {static_cast<int>(kind), recordKey});
}

}  // namespace vosk::police
