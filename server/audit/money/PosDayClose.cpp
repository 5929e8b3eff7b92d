#include "PosDayClose.h"

#include "AuditText.h"
#include "HistoryCopy.h"
#include "MoneyText.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// The closed orders not yet in history, as `p`.
constexpr const char* kOrdersToCopy =
    "p.State = 'O' and not exists (select 1 from HisPorder h where h.PAccount = p.PAccount)";

// Every order with its items in a few statements, by the rules of one order's move below.
void CopyAllOrdersToHistory(JobContext& ctx) {
  const platform::DbParams params{platform::DbDate{ctx.YsDate()}};
  const QString orders = QStringLiteral("Porder p where %1").arg(kOrdersToCopy);
  ctx.ExecSql("update Cashier c set ARBalanceState = 1 from " + orders +
              " and p.Account like 'A%' and c.Account = p.PAccount and c.desAcc = p.Account");
  ctx.ExecSql("delete from HisPorderItem i using " + orders + " and i.PAccount = p.PAccount");
  HistoryTable(ctx, "HisPorderItem")
      .CopyRows({{},
                 "POrderItem",
                 "i",
                 QStringLiteral("join Porder p on p.PAccount = i.PAccount where %1 "
                                "order by i.PAccount")
                     .arg(kOrdersToCopy),
                 {{"ysdate", "$1::date"}, {"MainPosID", "coalesce(p.MainPosID, i.MainPosID)"}},
                 {}},
                params);
  HistoryTable(ctx, "HisPorder")
      .CopyRows({{},
                 "Porder",
                 "p",
                 QStringLiteral("where %1 order by p.PAccount").arg(kOrdersToCopy),
                 {{"State", "'D'"}, {"InTime", "$1::date"}},
                 {}},
                params);
}

void CopyOrdersToHistory(JobContext& ctx) {
  if (DoneAsOneSet(ctx, [&] { CopyAllOrdersToHistory(ctx); })) return;
  platform::DbDate ysDate{ctx.YsDate()};
  // An order already in history is skipped whole.
  platform::ResultSet orders = ctx.Query(
      "select * from Porder p where p.State = 'O' "
      "and not exists (select 1 from HisPorder h where h.PAccount = p.PAccount) "
      "order by p.PAccount");
  HistoryTable hisOrder(ctx, "HisPorder");
  HistoryTable hisItem(ctx, "HisPorderItem");
  for (int i = 0; i < orders.RowCount(); ++i) {
    QString account = TextOf(orders, i, "PAccount");
    QString settledTo = TextOf(orders, i, "Account");
    platform::DbField outlet = orders.Field(i, "MainPosID");
    MoveOrderToHistory(ctx, "11505", account, [&] {
      // What the order moved to a company account is settled towards that account.
      if (settledTo.startsWith('A'))
        ctx.ExecSql("update Cashier set ARBalanceState = 1 where Account = $1 and desAcc = $2",
                    {account, settledTo});
      ctx.ExecSql("delete from HisPorderItem where PAccount = $1", {account});
      platform::ResultSet items =
          ctx.Query("select * from POrderItem where PAccount = $1", {account});
      for (int item = 0; item < items.RowCount(); ++item) {
        // The outlet sums read the item's outlet: it is the order's (the item's own only
        // when the order names none).
        platform::DbField own = items.Field(item, "MainPosID");
        const platform::DbField& itemOutlet = outlet.IsNull() ? own : outlet;
        hisItem.Append(items, item,
                       {{"ysdate", ysDate},
                        {"MainPosID", itemOutlet.IsNull() ? platform::DbParam(nullptr)
                                                          : platform::DbParam(itemOutlet.Text())}});
      }
      hisOrder.Append(orders, i, {{"State", "D"}, {"InTime", ysDate}});
    });
  }
}

constexpr const char* kOutletColumns[] = {"Pos_A", "Pos_B", "Pos_C", "Pos_D", "Pos_E", "Pos_F"};

void WriteOutletTakings(JobContext& ctx) {
  platform::DbDate ysDate{ctx.YsDate()};
  platform::ResultSet sums = ctx.Query(
      "select coalesce(sum(amount) filter (where MainPosID = 'PA'), 0) as Pos_A, "
      "  coalesce(sum(amount) filter (where MainPosID = 'PB'), 0) as Pos_B, "
      "  coalesce(sum(amount) filter (where MainPosID = 'PC'), 0) as Pos_C, "
      "  coalesce(sum(amount) filter (where MainPosID = 'PD'), 0) as Pos_D, "
      "  coalesce(sum(amount) filter (where MainPosID = 'PE'), 0) as Pos_E, "
      "  coalesce(sum(amount) filter (where MainPosID = 'PF'), 0) as Pos_F, "
      "  coalesce(sum(amount) filter (where MainPosID in ('PA', 'PB', 'PC', 'PD', 'PE', 'PF')), "
      "    0) as total "
      "from HisPorderItem where ysdate = $1",
      {ysDate});
  auto write = [&](const char* column) {
    ctx.ExecSql(QStringLiteral("update HotelYSReport set %1 = $1 where ysdate = $2").arg(column),
                {MoneyText(sums.Field(0, column).Text()), ysDate});
  };
  for (int i = 0; i < 3; ++i) write(kOutletColumns[i]);
  // The last three outlets came later to the report row; a database without their columns
  // still gets the first three and the revenue.
  ctx.Quietly([&] {
    for (int i = 3; i < 6; ++i) write(kOutletColumns[i]);
  });
  ctx.ExecSql("update HotelYSReport set HotelFei = HotelFei + $1::numeric where ysdate = $2",
              {MoneyText(sums.Field(0, "total").Text()), ysDate});
}

}  // namespace

void ClosePointOfSaleDay(JobContext& ctx) {
  ctx.Guard("11505", [&] { CopyOrdersToHistory(ctx); });
  ctx.Guard(
      "11505-1",
      [&] {
        ctx.ExecSql(
            "update HisPorder h set XFAmount = round(coalesce((select sum(i.amount) "
            "from HisPorderItem i where i.PAccount = h.PAccount), 0), 2) where XFAmount is null");
      },
      1);
  ctx.Guard("11505-A", [&] { WriteOutletTakings(ctx); });
  ctx.Guard("11505-B", [&] {
    ctx.ExecSql(
        "update HotelYSReport set HotelFei = HotelFei + YL_A + YL_B + YL_C where ysdate = $1",
        {platform::DbDate{ctx.YsDate()}});
  });
}

}  // namespace vosk
