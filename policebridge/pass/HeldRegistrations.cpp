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

// Marks of a damaged record, beside its fields.
const QLatin1String kDamaged("damaged");
const QLatin1String kGivenUp("givenUp");

QString ToJson(const PoliceRegistration& registration, bool damaged) {
  QJsonObject object;
  for (const auto& [name, field] : kFields) object.insert(QLatin1String(name), registration.*field);
  if (damaged) object.insert(kDamaged, true);
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool FromJson(const QString& text, HeldRegistration& held) {
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isObject()) return false;
  const QJsonObject object = document.object();
  held.damaged = object.value(kDamaged).toBool();
  held.givenUp = object.value(kGivenUp).toBool();
  PoliceRegistration& registration = held.registration;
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
      "select Kind, RecordKey, Registration, Reason, FirstTime from PoliceHeld "
      "order by FirstTime, Kind, RecordKey");
  std::vector<HeldRegistration> held;
  for (int i = 0; i < rows.RowCount(); ++i) {
    HeldRegistration h;
    const long long kind = rows.Field(i, "Kind").Int();
    h.readable = kind >= 0 && kind <= static_cast<int>(RegistrationKind::kKind5) &&
                 FromJson(QString::fromStdString(rows.Field(i, "Registration").Text()), h);
    if (h.readable) h.kind = static_cast<RegistrationKind>(kind);
    h.firstTime = rows.Field(i, "FirstTime").AsDateTime().value_or(platform::DateTime());
    // The key the row is known by, whatever its text holds.
    h.registration.recordKey = QString::fromStdString(rows.Field(i, "RecordKey").Text());
    h.reason = QString::fromStdString(rows.Field(i, "Reason").Text());
    held.push_back(std::move(h));
  }
  return held;
}

HoldChange HeldRegistrations::Hold(RegistrationKind kind, const PoliceRegistration& registration,
                                   const QString& reason, const platform::DateTime& now,
                                   bool damaged) {
  const platform::DbParams params{static_cast<int>(kind), registration.recordKey,
                                  ToJson(registration, damaged), reason, now};
  if (db_.Exec("insert into PoliceHeld (Kind, RecordKey, Registration, Reason, FirstTime, "
               "LastTime) values ($1, $2, $3, $4, $5, $5) on conflict (Kind, RecordKey) do nothing",
               params) == 1)
    return HoldChange::kNew;
  // The reason before this update, from the row as it was.
  const auto updated = db_.Query(
      "update PoliceHeld h set Registration = $3, Reason = $4, LastTime = $5, Tries = h.Tries + 1 "
      "from PoliceHeld old where h.Kind = $1 and h.RecordKey = $2 and old.Kind = h.Kind "
      "and old.RecordKey = h.RecordKey returning old.Reason is not distinct from $4 as same",
      params);
  return updated.RowCount() > 0 && updated.Field(0, "same").Text() == "t" ? HoldChange::kSame
                                                                          : HoldChange::kNewReason;
}

void HeldRegistrations::GiveUp(RegistrationKind kind, const QString& recordKey) {
  // Only the mark changes: the row stays while the record is still read, so that it is not
  // waited for again.
  db_.Exec(
      "update PoliceHeld set Registration = jsonb_set(Registration::jsonb, '{givenUp}', "
      "'true')::text where Kind = $1 and RecordKey = $2",
      {static_cast<int>(kind), recordKey});
}

void HeldRegistrations::Release(RegistrationKind kind, const QString& recordKey) {
  db_.Exec("delete from PoliceHeld where Kind = $1 and RecordKey = $2",
           {static_cast<int>(kind), recordKey});
}

}  // namespace vosk::police
