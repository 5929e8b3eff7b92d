#include "DateText.h"

#include <QRegularExpression>

namespace vosk::police {

namespace {

constexpr int kFirstYear = 1753;

// The text's year, month, day and time after the day, as "yyyy-m-d..." to be parsed; empty when
// the text has no date's form.
QString DateParts(const QString& text) {
  // [0-9], not \d: the police programs' texts may hold other scripts' digits, which no date has.
  static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
  static const QRegularExpression separated(
      QStringLiteral("^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})([ T].*)?$"));
  const QString trimmed = text.trimmed();
  if (const QRegularExpressionMatch match = compact.match(trimmed); match.hasMatch())
    return match.captured(1) + '-' + match.captured(2) + '-' + match.captured(3);
  if (const QRegularExpressionMatch match = separated.match(trimmed); match.hasMatch())
    return match.captured(1) + '-' + match.captured(3) + '-' + match.captured(4) +
           match.captured(5);
  return QString();
}

}  // namespace

std::optional<platform::DateTime> ReadDateText(const QString& text) {
  const QString iso = DateParts(text);
  if (iso.isEmpty()) return std::nullopt;
  const std::optional<platform::DateTime> date = platform::DateTime::Parse(iso.toStdString());
  if (!date || date->Year() < kFirstYear) return std::nullopt;
  return date;
}

bool HasDateForm(const QString& text) {
  const QString iso = DateParts(text);
  // Zeros throughout are how some programs write "no date".
  return !iso.isEmpty() && iso.left(10).contains(QRegularExpression(QStringLiteral("[1-9]")));
}

}  // namespace vosk::police
