/*
 * Rates one call from tables loaded at connect. The number is trimmed and a free number is charged
 * nothing. The IP prefix is then dropped, and the number's shape (and, for the bill file, the
 * exchange's call type) picks a rate class whose PhoneFL row sets the price. Classes 1 and 6
 * charge a first period and then units; classes 2 to 5 charge units alone. A missing class, a unit
 * length not above 0 or an overflowing amount throws RatingError, so the call gets no charge.
 */
#include "CallRating.h"

#include <cstdint>

namespace vosk::phone {

namespace {

// Blanks and control characters off both ends.
QString Trimmed(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= ' ') ++begin;
  while (end > begin && text[end - 1].unicode() <= ' ') --end;
  return text.mid(begin, end - begin);
}

const RateClass& ClassOf(const RateTables& tables, int flid) {
  // A class absent from the map is one whose PhoneFL row was null-keyed, unparsable or never
  // there; all three end here.
  const auto found = tables.classes.find(flid);
  if (found == tables.classes.end())
    throw RatingError("rate class " + std::to_string(flid) + " has no usable PhoneFL row");
  return found->second;
}

Money Plus(Money a, Money b) {
  Money sum;
  // Money sums are checked in their integer units, so an overflow throws rather than wrapping into
  // a wrong charge.
  if (__builtin_add_overflow(a.units, b.units, &sum.units))
    throw RatingError("call charge out of range");
  return sum;
}

// Every started unit is charged, and at least one.
Money UnitsCharge(const RateClass& rate, int flid, std::int64_t seconds) {
  if (rate.unitTime <= 0)
    throw RatingError("rate class " + std::to_string(flid) + " has a unit length of " +
                      std::to_string(rate.unitTime) + " seconds");
  // With a 60 s unit: 125 s gives 2 whole units plus a remainder, so 3; 30 s and 0 s give 0,
  // raised to 1.
  std::int64_t units = seconds / rate.unitTime;
  if (units < 1)
    units = 1;
  else if (seconds % rate.unitTime != 0)
    ++units;
  Money charge;
  if (__builtin_mul_overflow(rate.unitCount.units, units, &charge.units))
    throw RatingError("call charge out of range");
  return charge;
}

Money UnitsRule(const RateTables& tables, int flid, int seconds) {
  return UnitsCharge(ClassOf(tables, flid), flid, seconds);
}

// The first period at its own price, the rest by the units rule.
Money FirstPeriodRule(const RateTables& tables, int flid, int seconds) {
  const RateClass& rate = ClassOf(tables, flid);
  // With firTime 60: a call of 60 s costs firCount alone; one of 100 s adds the units of the
  // remaining 40 s, so one unit. The subtraction runs in 64 bits.
  if (seconds <= rate.firTime) return rate.firCount;
  return Plus(rate.firCount, UnitsCharge(rate, flid, std::int64_t{seconds} - rate.firTime));
}

bool StartsWithOneOf(const QString& number, const QSet<QString>& prefixes, int from, int to) {
  // Each length from `from` to `to` is tried; a number shorter than a length yields the whole
  // number for it.
  for (int length = from; length <= to; ++length)
    if (prefixes.contains(number.left(length))) return true;
  return false;
}

bool IsFree(const RateTables& tables, const QString& number) {
  // The tests run on the number as dialled, IP prefix included.
  return tables.extensions.contains(number) || tables.freeNumbers.contains(number) ||
         number.left(3) == QLatin1String("800") ||
         StartsWithOneOf(number, tables.freeNumbers, 3, 5);
}

// The number without the IP-dialling prefix.
QString WithoutIpPrefix(const RateTables& tables, const QString& number) {
  // Exactly five characters are compared and cut, whatever the length of the stored prefix.
  if (tables.hasIpPrefix && number.left(5) == tables.ipPrefix) return number.mid(5);
  return number;
}

bool IsZone(const RateTables& tables, const QString& number) {
  return StartsWithOneOf(number, tables.zonePrefixes, 1, 4);
}

// Hong Kong, Macau and Taiwan have a class of their own among the international calls.
Money InternationalCharge(const RateTables& tables, const QString& number, int seconds) {
  const bool nearby = number.startsWith(QLatin1String("00852")) ||
                      number.startsWith(QLatin1String("00853")) ||
                      number.startsWith(QLatin1String("00886"));
  return UnitsRule(tables, nearby ? 3 : 4, seconds);
}

}  // namespace

RatedCall RateByCallType(const RateTables& tables, const QString& number, int seconds,
                         int classByte, int callType) {
  QString dialled = Trimmed(number);
  const qsizetype cut = dialled.indexOf(QLatin1Char('?'));
  // A number with "12?4" keeps "12".
  if (cut >= 0) dialled.truncate(cut);

  // Free calls return at once, before any class is looked up, so they rate even when PhoneFL is
  // empty.
  if ((callType == 0 && classByte == 225) || IsFree(tables, dialled)) return {Money{}, dialled};

  const QString working = WithoutIpPrefix(tables, dialled);
  if (callType == 3) {
    // "85212345" dialled without "00" is stored and rated as "0085212345", so class 3.
    const QString stored = working.startsWith(QLatin1String("00")) ? working : "00" + dialled;
    return {InternationalCharge(tables, stored, seconds), stored};
  }
  if (callType == 2 || (callType == 0 && classByte == 1)) {
    const QString stored = working.startsWith(QLatin1Char('0')) ? working : "0" + dialled;
    return {UnitsRule(tables, 2, seconds), stored};
  }
  // The zone test comes before the mobile test, so a zone prefix of "13" rates as class 5.
  if (IsZone(tables, working)) return {UnitsRule(tables, 5, seconds), working};
  const bool mobile =
      working.startsWith(QLatin1String("13")) || working.startsWith(QLatin1String("15"));
  return {FirstPeriodRule(tables, mobile ? 6 : 1, seconds), working};
}

RatedCall RateByNumber(const RateTables& tables, const QString& number, int seconds) {
  const QString dialled = Trimmed(number);
  if (IsFree(tables, dialled)) return {Money{}, dialled};

  const QString working = WithoutIpPrefix(tables, dialled);
  // "00" is tested before "0", since every international number also starts with "0".
  if (working.startsWith(QLatin1String("00")))
    return {InternationalCharge(tables, working, seconds), working};
  if (working.startsWith(QLatin1Char('0'))) return {UnitsRule(tables, 2, seconds), working};
  if (IsZone(tables, working)) return {UnitsRule(tables, 5, seconds), working};
  return {FirstPeriodRule(tables, 1, seconds), working};
}

}  // namespace vosk::phone
