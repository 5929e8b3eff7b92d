#pragma once

#include <QString>

#include "RateTables.h"

namespace vosk::phone {

// The outcome of rating one call: its charge, exact to the ten-thousandth, and the number text
// to store with it.
//
// The charge is bound as the "0.00" text of ChargeText() (two decimals, rounded half away from
// zero), the form in which the hotel keeps call amounts; a charge whose text is "0.00" counts
// as free for the sources that skip free calls. ExactChargeText() gives all four decimals.
//
// The number is what the call record shows: for the bill-file source the trimmed number with
// the IP prefix removed or the missing leading zeros put back. The key that refuses a repeated
// call is built by the caller from the number as the store gives it, never from this text, so
// that a change of the rate tables cannot make an already-posted call look new.
struct RatedCall {
  Money charge;
  QString number;

  QString ChargeText() const { return QString::fromStdString(charge.Fixed(2)); }
  QString ExactChargeText() const { return QString::fromStdString(charge.Fixed(4)); }
};

// Rates a call of the PBX bill file by the type the exchange recorded (callType: 3
// international, 2 long distance, 0 with classByte 1 also long distance; 0 with classByte 225
// is free) and its dialled number; a number cut short by "?" is kept up to the "?". Mobile
// numbers (13..., 15...) have a class of their own here.
// Throws RatingError when the call cannot be rated.
RatedCall RateByCallType(const RateTables& tables, const QString& number, int seconds,
                         int classByte, int callType);

// Rates a call by its dialled number alone (the sources that give no charge of their own).
// The number returned is the rated one (trimmed, IP prefix removed); these sources store the
// store's own number. Throws RatingError when the call cannot be rated.
RatedCall RateByNumber(const RateTables& tables, const QString& number, int seconds);

}  // namespace vosk::phone
