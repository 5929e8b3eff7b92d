#include "AuditRoomCharges.h"

#include "AuditText.h"
#include "CashierTriggers.h"
#include "MoneyText.h"
#include "PostingKey.h"
#include "RunningCharge.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// A stay without a price is not charged at all: a null price would post 0 and wipe what the
// day has collected so far.
bool PriceMissing(JobContext& ctx, const platform::Dataset& stay, const QString& code, int blanks) {
  if (!stay.Field("TPrice").IsNull()) return false;
  ctx.Log().WriteFailure(code,
                         QStringLiteral("房价为空,未加收房费") + TextOf(stay, "SAccount") +
                             QStringLiteral("房间号:") + TextOf(stay, "RoomNO"),
                         blanks);
  return true;
}

// The stays that pay the full day's price at the audit ($1: the business date): those in the
// house whose day is not rolled yet.
QString FullDayStays(const char* rest) {
  return "select TPrice, SAccount, RoomNO from Sorder "
         "where State = 'I' and coalesce(RZTypeID, 0) not in (2, 6) and not " +
         posting::Posted(posting::kRoll, "SAccount", "$1") + rest;
}

// The full day's price of every priced stay in one statement, by the rule that one stay's
// charge follows: the price, rounded to the cent once, onto the stay's first running row when
// that row still collects the stay's charges (not transferred to a stay or group that has
// left); otherwise the part of it not yet posted, to the last stored decimal, as a 'B003' row
// dated today, in the order of the stays. A stay whose day is rolled already, or whose part
// was posted already, is not charged again. The same statement moves the orders' totals as the
// totals trigger would for each row changed or added; run it with that trigger off.
void ChargeAllStaysFullDay(JobContext& ctx) {
  const platform::ResultSet counts = ctx.Query(
      "with s as ("
      "  select o.SAccount, o.RoomNO, round(o.TPrice, 2) as price, r.AutoID, "
      "    coalesce(r.amount, 0) as posted, r.Account, r.desAcc, r.amount, r.ISCheckOut, "
      "    r.ZYSDate, r.AutoID is not null and not ("
      "      coalesce(r.desAcc, '') <> '' and ("
      "        (left(r.desAcc, 1) = 'S' and not exists (select 1 from Sorder d "
      "          where d.SAccount = r.desAcc and d.State = 'I')) "
      "        or (left(r.desAcc, 1) = 'G' and not exists (select 1 from Gorder g "
      "          where g.GAccount = r.desAcc and g.State = 'I')))) as collects "
      "  from Sorder o left join lateral (select AutoID, Account, desAcc, amount, ISCheckOut, "
      "    ZYSDate from Cashier "
      "    where FeesNO = 'B002' and Account = o.SAccount order by AutoID limit 1) r on true "
      "  where o.State = 'I' and coalesce(o.RZTypeID, 0) not in (2, 6) and o.TPrice is not null"
      "  and not " +
          posting::Posted(posting::kRoll, "o.SAccount", "$3") + "), t as (select s.*, " +
          posting::Posted(posting::kFullDay, "s.SAccount", "$3", "'B003'") +
          "  as topped_already from s"
          "), updated as ("
          "  update Cashier c set amount = s.price, starttime = $1 from s "
          "  where s.collects and c.AutoID = s.AutoID "
          "  returning c.Account, c.desAcc, c.FeesNO, c.amount, c.ISCheckOut, c.ZYSDate, "
          "    s.Account as was_Account, s.desAcc as was_desAcc, 'B002' as was_FeesNO, "
          "    s.amount as was_amount, s.ISCheckOut as was_ISCheckOut, s.ZYSDate as was_ZYSDate"
          "), added as ("
          "  insert into Cashier (FeesNO, Account, amount, starttime, operator, RoomNO, ISZDZ, " +
          posting::kColumns +
          ") select 'B003', SAccount, price - posted, $2, 'admin', RoomNO, 1, " +
          posting::KeyValues("$3", posting::kFullDay, "SAccount") +
          " from t where not collects and price <> posted and not topped_already "
          "  order by SAccount "
          "  returning Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate, 1 as sign"
          "), " +
          CashierTotalsMovedBy(CashierRowsChanged("updated") + " union all select * from added") +
          " select (select count(*) from s where collects) as collecting, "
          "(select count(*) from updated) as updated, "
          "(select count(*) from t where not collects and price <> posted and not topped_already) "
          "  as topped, (select count(*) from added) as added, " +
          kCashierTotalsChanged + " as totals",
      {ctx.Now(), ctx.Today(), platform::DbDate{ctx.YsDate()}});
  if (counts.Field(0, "updated").Int() != counts.Field(0, "collecting").Int() ||
      counts.Field(0, "added").Int() != counts.Field(0, "topped").Int())
    throw SetMismatch();
  ctx.CountChanged(counts.Field(0, "updated").Int() + counts.Field(0, "added").Int() +
                   counts.Field(0, "totals").Int());
}

void ChargeDueMonthlyStays(JobContext& ctx) {
  DbHelpers& h = ctx.Helpers();
  if (h.ReadSysInfo(settings::kLongJRoomFee) != "1") return;
  bool calendarMonth = h.ReadSysInfo(settings::kLongRoomAuto) != "0";
  QString fixedDaysText = h.ReadSysInfo(settings::kLongMRDate);
  auto& stays = ctx.Db().ADOS;
  auto& running = ctx.Db().ADOS1;
  stays.Open(
      "select SAccount, TPrice, RoomNO, LBFeeTime from Sorder "
      "where State = 'I' and RZTypeID = 6 order by SAccount");
  for (; !stays.Eof(); stays.Next()) {
    // Due dates are days: a stay is due when its date is today, and its date was missed
    // when it lies before today (the night that should have charged it had no audit).
    platform::DateTime today = ctx.Today();
    auto due = stays.Field("LBFeeTime").AsDateTime();
    if (!due || due->Date() > today) continue;
    int fixedDays = 0;
    if (!calendarMonth) {
      // Checked before the charge: a stay charged without its next due date would never
      // fall due again. Fewer than one day would never move a missed date past today.
      bool ok = false;
      fixedDays = fixedDaysText.trimmed().toInt(&ok);
      if (!ok)
        throw std::runtime_error(
            ("'" + fixedDaysText + "' is not a valid integer value").toStdString());
      if (fixedDays < 1)
        throw std::runtime_error(
            ("'" + fixedDaysText + "' is not a valid number of days").toStdString());
    }
    // A missed month is not charged afterwards (the front desk posts it by hand), but the
    // stay moves on along its own schedule to the first due date from today on, so that one
    // night without an audit does not end its monthly charges for good.
    platform::DateTime next = due->Date();
    QStringList missed;
    while (next < today) {
      missed << DateText(next);
      next = NextMonthlyDueDate(next, calendarMonth, fixedDays);
    }
    bool dueToday = next == today;
    if (dueToday && PriceMissing(ctx, stays, "100BBB", 4)) continue;
    QString account = TextOf(stays, "SAccount");
    QString roomNo = TextOf(stays, "RoomNO");
    if (dueToday) next = NextMonthlyDueDate(today, calendarMonth, fixedDays);
    // The charge and the next due date go together: a month is never charged twice nor
    // skipped because only one of them was stored.
    ctx.InTransaction([&] {
      if (dueToday) {
        QString price = MoneyText(stays.Field("TPrice").Text());
        running.Open(
            "select AutoID from Cashier where FeesNO = 'B002' and Account = $1 "
            "order by AutoID limit 1",
            {account});
        if (running.Eof()) {
          ctx.ExecSql(
              "insert into Cashier (CashierID, FeesNO, Account, amount, operator, RoomNO, ISZDZ) "
              "values ('2', 'B002', $1, $2, 'admin', $3, 1)",
              {account, price, roomNo});
        } else {
          ctx.ExecSql("update Cashier set amount = $1, starttime = $2 where AutoID = $3",
                      {price, ctx.Now(), TextOf(running, "AutoID")});
        }
      }
      ctx.ExecSql("update Sorder set LBFeeTime = $1 where SAccount = $2",
                  {platform::DbDate{next}, account});
    });
    if (!missed.isEmpty())
      ctx.Log().WriteFailure("100BBB",
                             QStringLiteral("长包房") + account + QStringLiteral("房间号:") +
                                 roomNo + QStringLiteral("应收月租日") + missed.join(' ') +
                                 QStringLiteral("未夜审,未收取,请手工补收;下次应收日") +
                                 DateText(next),
                             4);
  }
  stays.Close();
  running.Close();
}

}  // namespace

void PostFullDayRoomCharges(JobContext& ctx) {
  ctx.Guard("100", [&] {
    if (ctx.Helpers().ReadSysInfo(settings::kWMAddRoomFei) != "0" &&
        ctx.Helpers().ReadSysInfo(settings::kSDAddRoomFei) != "1")
      return;
    auto& stays = ctx.Db().ADOS;
    // All the stays at once; stay by stay, each under its own guard, only when that is refused.
    const platform::DbParams day{platform::DbDate{ctx.YsDate()}};
    if (DoneAsOneSet(ctx, [&] {
          InThisUnitWithCashierTotalsTriggerOff(ctx, [&] { ChargeAllStaysFullDay(ctx); });
        })) {
      stays.Open(FullDayStays(" and TPrice is null order by SAccount").toStdString(), day);
      for (; !stays.Eof(); stays.Next()) PriceMissing(ctx, stays, "100", 1);
      stays.Close();
      return;
    }
    stays.Open(FullDayStays(" order by SAccount").toStdString(), day);
    for (; !stays.Eof(); stays.Next()) {
      if (PriceMissing(ctx, stays, "100", 1)) continue;
      QString account = TextOf(stays, "SAccount");
      QString roomNo = TextOf(stays, "RoomNO");
      QString price = MoneyText(stays.Field("TPrice").Text());
      PostFullDayCharge(
          ctx, account, roomNo, price,
          [&](DayChargeFailure failure) {
            ctx.WriteLog((failure == DayChargeFailure::kUpdate
                              ? QStringLiteral("内部错误代码:100 加收全日房费出错")
                              : QStringLiteral("内部错误代码:100AAA 加收全日房费出错")) +
                         account + QStringLiteral("房间号:") + roomNo);
          },
          PostingFor{ctx.YsDate(), posting::kFullDay});
    }
    stays.Close();
  });
}

platform::DateTime NextMonthlyDueDate(const platform::DateTime& today, bool calendarMonth,
                                      int fixedDays) {
  return calendarMonth ? today.AddMonths(1).AddDays(-1) : today.AddDays(fixedDays);
}

void PostMonthlyRoomCharges(JobContext& ctx) {
  ctx.Guard(
      "100BBB", [&] { ChargeDueMonthlyStays(ctx); }, 4);
}

}  // namespace vosk
