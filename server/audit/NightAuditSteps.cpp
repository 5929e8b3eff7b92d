#include "AuditDayOpening.h"
#include "HousekeepingJobs.h"
#include "NightAudit.h"

namespace vosk {

// The order of the night audit. Each routine guards its own statements with their codes; a
// later routine may rely on the rows an earlier one wrote (the day's report row first of all).
std::vector<AuditStep> NightAuditSteps() {
  return {
      {"PhoneItem", housekeeping::ClassifyPhoneCalls},
      {"10200", [](JobContext& ctx) {
         OpenAuditDay(ctx);
         AddEntertainmentTakings(ctx);
       }},
  };
}

}  // namespace vosk
