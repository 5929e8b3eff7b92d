/*
 * Finds in police records what no real registration holds: key characters that are not text, and
 * key days that do not exist or lie after tomorrow. It does the same for field texts that are not
 * text and for birth, entry or stay-until dates that cannot be. CheckKey reports how many leading
 * characters of a key are sound. CheckFields returns a message naming the first bad field, with
 * its text passed through Printable so it fits one log line. Field dates are read through
 * HasDateForm and ReadDateText.
 */
#include "RegistrationCheck.h"

#include <QList>
#include <algorithm>
#include <utility>

#include "DateText.h"

namespace vosk::police {

namespace {

using R = PoliceRegistration;

constexpr qsizetype kCompactDayLength = 8;
constexpr qsizetype kDashedDayLength = 10;

bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsText(char32_t u) {
  // U+FFFD is what a failed decode leaves, so it is treated as no text. Private-use characters
  // fall to the default and count as text.
  if (u == 0xFFFD) return false;
  switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
      return false;
    default:
      return true;
  }
}

// The position (in UTF-16 units) of the first character of `text` that is no text; -1 when
// there is none. An unpaired surrogate is no text.
qsizetype FirstNonText(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A valid pair is judged as the one code point it encodes, and its low half is skipped.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      if (!IsText(QChar::surrogateToUcs4(c, text[i + 1]))) return i;
      ++i;
    } else if (c.isSurrogate() || !IsText(c.unicode())) {
      return i;
    }
  }
  return -1;
}

// The day of a key as an ISO date text, or empty when the key does not carry it in its form.
QString KeyDayText(KeyDay day, const QString& key, const QString& policeID, qsizetype& at) {
  switch (day) {
    case KeyDay::kNone:
      return QString();
    case KeyDay::kAfterPoliceId: {
      // An empty PoliceID, or a key that does not start with it, gives no day to check; in that
      // case `at` is left untouched.
      if (policeID.isEmpty() || !key.startsWith(policeID)) return QString();
      at = policeID.size();
      // The seed lays the day out right after the PoliceID as eight digits; a key with anything
      // else there is of a form of its own, which says nothing of its day.
      const QString compact = key.mid(at, kCompactDayLength);
      if (compact.size() < kCompactDayLength ||
          !std::all_of(compact.begin(), compact.end(), IsDigit))
        return QString();
      // With PoliceID "3101" and key "310120240315007", compact is "20240315", the result is
      // "2024-03-15" and at is 4.
      return compact.left(4) + '-' + compact.mid(4, 2) + '-' + compact.mid(6, 2);
    }
    case KeyDay::kDashedFirst: {
      at = 0;
      const QString dashed = key.left(kDashedDayLength);
      if (dashed.size() < kDashedDayLength) return QString();
      for (qsizetype i = 0; i < kDashedDayLength; ++i) {
        const bool dash = i == 4 || i == 7;
        // The dashes must sit at positions 4 and 7 and every other place must be a digit, as in
        // "2024-03-15".
        if (dash ? dashed[i] != QLatin1Char('-') : !IsDigit(dashed[i])) return QString();
      }
      return dashed;
    }
  }
  return QString();
}

bool IsRealDay(const QString& iso, const platform::DateTime& tomorrow) {
  const std::optional<platform::DateTime> date = platform::DateTime::Parse(iso.toStdString());
  // A date equal to tomorrow passes; only a text that Parse rejects or a later date fails.
  return date && !(*date > tomorrow);
}

}  // namespace

KeyCheck CheckKey(KeyDay day, const QString& key, const QString& policeID,
                  const platform::DateTime& tomorrow) {
  if (const qsizetype bad = FirstNonText(key); bad >= 0)
    return {QStringLiteral("记录键含有无效字符"), bad};
  qsizetype at = 0;
  const QString iso = KeyDayText(day, key, policeID, at);
  if (!iso.isEmpty() && !IsRealDay(iso, tomorrow))
    return {QStringLiteral("记录键的日期不存在或在明天之后"), at};
  // A key that carries no day in a known form passes on its characters alone.
  return {QString(), key.size()};
}

QString CheckFields(const PoliceRegistration& r, const platform::DateTime& tomorrow) {
  // The address is left out of this list, so its line breaks pass.
  const std::pair<QString R::*, const char*> texts[] = {
      {&R::name, "姓名"},          {&R::surname, "英文姓"},     {&R::givenName, "英文名"},
      {&R::chineseName, "中文名"}, {&R::idNumber, "证件号码"},  {&R::idDocumentKind, "证件类型"},
      {&R::sexCode, "性别"},       {&R::birthDate, "出生日期"}, {&R::regionCode, "省市县"},
      {&R::policeRoom, "房号"},    {&R::nationality, "国籍"},   {&R::entryDate, "入境日期"},
      {&R::stayUntil, "停留期至"},
  };
  // Fields are checked in list order, and only the first bad one is reported.
  for (const auto& [field, label] : texts)
    if (FirstNonText(r.*field) >= 0)
      return QString::fromUtf8(label) + QStringLiteral("不是有效文字: ") + Printable(r.*field);
  struct Day {
    QString R::*field;
    const char* label;
    bool notAfterTomorrow;
  };
  const Day days[] = {{&R::birthDate, "出生日期", true},
                      {&R::entryDate, "入境日期", true},
                      {&R::stayUntil, "停留期至", false}};
  for (const Day& d : days) {
    const QString& text = r.*d.field;
    // Texts with no date form, or made of zeros only, are not checked, because the take-up stores
    // them as no date.
    if (!HasDateForm(text)) continue;
    const std::optional<platform::DateTime> date = ReadDateText(text);
    // Only the date part is compared, so a birth date of tomorrow with any time still passes. A
    // stay-until date may lie in the future.
    if (!date || (d.notAfterTomorrow && date->Date() > tomorrow))
      return QString::fromUtf8(d.label) + QStringLiteral("不存在或在明天之后: ") + Printable(text);
  }
  return QString();
}

QString Printable(const QString& text) {
  QString out;
  for (char32_t u : text.toUcs4()) {
    if (IsText(u) && u != '\\')
      out += QString::fromUcs4(&u, 1);
    else
      out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
  }
  return out;
}

}  // namespace vosk::police
