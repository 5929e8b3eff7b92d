#include "AuditDayOpening.h"
#include "AuditRoomCharges.h"
#include "CashierDayClose.h"
#include "ClosingSteps.h"
#include "HotelRevenue.h"
#include "HousekeepingJobs.h"
#include "NightAudit.h"
#include "RoomChargeRoll.h"
#include "RoomChartSync.h"
#include "RoomStateRepair.h"

namespace vosk {

// The order of the night audit. Each routine guards its own statements with their codes; a
// later routine may rely on the rows an earlier one wrote (the day's report row first of all).
std::vector<AuditStep> NightAuditSteps() {
  return {
      {"PhoneItem", housekeeping::ClassifyPhoneCalls},
      {"100",
       [](JobContext& ctx) {
         PostFullDayRoomCharges(ctx);
         PostMonthlyRoomCharges(ctx);
       }},
      {"10200",
       [](JobContext& ctx) {
         OpenAuditDay(ctx);
         AddEntertainmentTakings(ctx);
       }},
      {"11020", ListGroupRooms},
      {"11003Y", SyncRoomChart},
      {"11004", RepairRoomStatesAndListRooms},
      {"11305", StampBilledPhoneCalls},
      {"11401", RollRoomCharges},
      {"11410", SyncCountedAmounts},
      {"11501", CloseCashierDay},
      {"19300",
       [](JobContext& ctx) {
         PurgeOldCashier(ctx);
         CalcHotelFei(ctx);
         StampAuditedRows(ctx);
         SwitchCashierTriggersOn(ctx);
       }},
  };
}

}  // namespace vosk
