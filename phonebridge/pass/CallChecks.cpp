#include "CallChecks.h"

#include <QStringList>

namespace vosk::phone {

namespace {

using platform::DateTime;

// A number of the form "12" or "12.5" (no sign); an empty text reads as 0, as "1:2:" leaves
// the seconds out.
std::optional<double> Amount(QStringView text) {
  if (text.isEmpty()) return 0.0;
  bool point = false;
  bool digit = false;
  for (const QChar c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  return text.toDouble();
}

// "h:m:s" or "m:s", each part a number.
std::optional<double> ColonSeconds(QStringView text) {
  const QList<QStringView> parts = text.split(u':');
  if (parts.size() > 3) return std::nullopt;
  double seconds = 0;
  for (const QStringView part : parts) {
    const std::optional<double> value = Amount(part);
    if (!value) return std::nullopt;
    seconds = seconds * 60 + *value;
  }
  return seconds;
}

// "1时2分3秒", "3分25秒", "62秒", "3'25": numbers each followed by their unit; a number left
// without one after minutes is seconds.
std::optional<double> UnitSeconds(QStringView text) {
  double seconds = 0;
  qsizetype at = 0;
  double lastUnit = 0;
  while (at < text.size()) {
    qsizetype end = at;
    while (end < text.size() && (text[end].isDigit() || text[end] == '.')) ++end;
    const std::optional<double> value = Amount(text.sliced(at, end - at));
    if (!value || end == at) return std::nullopt;
    double unit = 0;
    if (end == text.size())
      unit = lastUnit == 60 ? 1 : 0;  // "3'25": the seconds after the minutes
    else if (text[end] == u'时')
      unit = 3600;
    else if (text[end] == u'分' || text[end] == '\'')
      unit = 60;
    else if (text[end] == u'秒')
      unit = 1;
    if (unit == 0 || (lastUnit != 0 && unit >= lastUnit)) return std::nullopt;
    seconds += *value * unit;
    lastUnit = unit;
    at = end < text.size() ? end + 1 : end;
  }
  return seconds;
}

bool StoreText(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < ' ' || c.unicode() == 0x7F || c == QChar::ReplacementCharacter) return false;
  return true;
}

}  // namespace

std::optional<double> DurationSeconds(const QString& text) {
  QStringView rest = QStringView(text).trimmed();
  double sign = 1;
  if (rest.startsWith('-')) {
    sign = -1;
    rest = rest.sliced(1);
  }
  if (rest.isEmpty()) return std::nullopt;
  std::optional<double> seconds;
  if (rest.contains(':'))
    seconds = ColonSeconds(rest);
  else if (rest.back().isDigit() && !rest.contains('\''))
    seconds = Amount(rest);
  else
    seconds = UnitSeconds(rest);
  if (!seconds) return std::nullopt;
  return sign * *seconds;
}

bool PlausibleTime(const DateTime& time, const DateTime& now) {
  return time < now.Date().AddDays(2);
}

QString WhyNotReal(const CallRecord& call, const DateTime& now) {
  if (!StoreText(call.extension)) return QStringLiteral("分机号无法识别");
  if (!StoreText(call.number)) return QStringLiteral("被叫号码无法识别");
  if (!StoreText(call.duration)) return QStringLiteral("通话时长无法识别");
  if (!PlausibleTime(call.start, now))
    return QStringLiteral("起始时间 %1 不可能").arg(QString::fromStdString(call.start.ToText()));
  if (const std::optional<double> seconds = DurationSeconds(call.duration); seconds && *seconds < 0)
    return QStringLiteral("通话时长 %1 不可能").arg(call.duration);
  // -0.000055 is posted as 0.00: the sign is looked at before the amount is rounded to the fen.
  if (call.charge.units < 0 ||
      call.charge.units > kHighestChargeYuan * platform::store::Money::kScale)
    return QStringLiteral("话费 %1 不可能").arg(QString::fromStdString(call.charge.ToText()));
  return {};
}

}  // namespace vosk::phone
