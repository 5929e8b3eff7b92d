#include "AuditDayOpening.h"
#include "AuditRoomCharges.h"
#include "AveragePrices.h"
#include "BalanceSheet.h"
#include "Breakfast.h"
#include "CashierDayClose.h"
#include "CheckedOutTotals.h"
#include "CheckoutDayBill.h"
#include "CheckoutTotals.h"
#include "ClosingSteps.h"
#include "Commissions.h"
#include "CompanyAccounts.h"
#include "DailyExtras.h"
#include "DayBills.h"
#include "DepartureReports.h"
#include "DepositStatistics.h"
#include "DiningDayBill.h"
#include "EntertainmentDayBill.h"
#include "GroupArrivals.h"
#include "GuestNationality.h"
#include "GuestStatistics.h"
#include "HotelRevenue.h"
#include "HousekeepingJobs.h"
#include "NightAudit.h"
#include "OccupancyRates.h"
#include "PosDayClose.h"
#include "ReservationCleanup.h"
#include "RestaurantDayClose.h"
#include "RevenueTotals.h"
#include "RoomChargeRoll.h"
#include "RoomChartSync.h"
#include "RoomDayBill.h"
#include "RoomDayBillDesc.h"
#include "RoomStateRepair.h"
#include "RoomStayCounters.h"
#include "SegmentReports.h"
#include "StayLists.h"
#include "TakingsDayBill.h"

namespace vosk {

// The order of the night audit. Each routine guards its own statements with their codes; a
// later routine may rely on the rows an earlier one wrote (the day's report row first of all).
// Steps that use the settings read at start-up read them from state when they run.
std::vector<AuditStep> NightAuditSteps(const ServerState& state) {
  return {
      {"PhoneItem", housekeeping::ClassifyPhoneCalls},
      {"100",
       [](JobContext& ctx) {
         PostFullDayRoomCharges(ctx);
         PostMonthlyRoomCharges(ctx);
       }},
      {"101", CancelOverdueGroupMembers},
      {"102", ListGroupReservedRooms},
      {"10200",
       [](JobContext& ctx) {
         OpenAuditDay(ctx);
         AddEntertainmentTakings(ctx);
       }},
      {"10401", SettleReservations},
      {"10207", MarkArrivals},
      {"10208B", ListDayStays},
      {"10601", SettleRestaurantNoShows},
      {"11000", UpdateGuestStatistics},
      {"11020", ListGroupRooms},
      {"11003Y", SyncRoomChart},
      {"11004", RepairRoomStatesAndListRooms},
      {"11201",
       [](JobContext& ctx) {
         BuildRoomTypeDayBill(ctx);
         BuildDayBill(ctx);
       }},
      {"11100", CountRoomsAndStays},
      {"11138", CountBreakfasts},
      {"11139", CalcOccupancyRates},
      {"11150",
       [](JobContext& ctx) {
         PostDailyExtras(ctx);
         PostServiceCharge(ctx);
       }},
      {"11160", BuildDepositStatistics},
      {"11200", CalcCheckedOutTotals},
      {"11205", BuildCheckoutDayBill},
      {"11206", ListCompanyTransfers},
      {"11207", AddCheckoutTotals},
      {"11210", BuildRoomDayBill},
      {"11250", SumRoomDayBill},
      {"11260", BuildEntertainmentDayBill},
      {"11130", AccrueCommissions},
      {"11251", SplitRoomRevenue},
      {"11252", CalcBreakfastRevenue},
      {"11260-E", CalcAllFangFei},
      {"11261", CalcAveragePrices},
      {"11281", BuildSegmentReports},
      {"11300", CountGuestsAndRestaurantTakings},
      {"11900-A", SettleCompanyAccounts},
      {"11401", BuildDiningDayBill},
      {"11503", CloseRestaurantDay},
      {"11504", BuildPayTypeTakings},
      {"11505", ClosePointOfSaleDay},
      {"12501", BuildBalanceSheet},
      {"12503", BuildCashAndCardDayBill},
      {"11301", MarkKnownGuests},
      {"11305", StampBilledPhoneCalls},
      {"11306", ListRoomDayBillDescriptions},
      {"11307", [&state](JobContext& ctx) { ListDepartureReports(ctx, state.bfFTime); }},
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
