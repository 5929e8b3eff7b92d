#pragma once

#include <QString>
#include <optional>

#include "CallPosting.h"
#include "time/DateTime.h"

namespace vosk::phone {

// A store's values that cannot be real are damage (bytes changed on the disk, a line half
// written over), not data: such a call is never posted, and no collection mark moves to such a
// value. Only what no real store can hold counts: a form the stores are not bound to (a long
// extension, a duration written some other way, a long call, a dear one) is posted, and what
// the database cannot hold it refuses.

// A charge no call can reach, in yuan: the dearest rate there is (a satellite call, under 100
// yuan a minute) for the longest call a store writes (99:59:59) costs less. Damaged high bytes
// of a money value give far more.
inline constexpr std::int64_t kHighestChargeYuan = 1'000'000;

// A duration as the stores write it, in seconds: "62", "62秒", "75.5秒", "00:01:02", "1:2:3",
// "1:2:" (from "1时2分"), "1时2分3秒", "3分25秒", "3'25"; a leading "-" makes it negative.
// nullopt when the text is no length at all.
std::optional<double> DurationSeconds(const QString& text);

// Whether a time can be a call's start or a collection mark: not after tomorrow by the clock
// `now` (a date that does not exist never becomes a time at all).
bool PlausibleTime(const platform::DateTime& time, const platform::DateTime& now);

// Why the call cannot be real, as the log says it; empty when it can be. `now` is the pass's
// clock. The extension, the number and the duration must be text (no control character, no
// byte that does not decode); the start a plausible time; a duration that reads as a length no
// less than 0; the charge, in the ten-thousandths the stores' money keeps and before it is
// rounded to the fen that is posted, from 0 to the highest charge.
QString WhyNotReal(const CallRecord& call, const platform::DateTime& now);

}  // namespace vosk::phone
