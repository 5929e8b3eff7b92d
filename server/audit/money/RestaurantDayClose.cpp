#include "RestaurantDayClose.h"

#include "AuditText.h"
#include "HistoryCopy.h"
#include "MoneyText.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// The rows of HotelYSReportDingFKDayBill, in their order, each with its sum in the query below.
struct PaymentRow {
  int yid;
  const char* name;
  const char* column;
};
constexpr PaymentRow kPaymentRows[] = {
    {1, "现金", "cash"},         {2, "信用卡银联", "card"},    {3, "信用卡外卡", "foreign_card"},
    {4, "支票类票据", "cheque"}, {5, "会员消费卡", "member"},  {6, "其他", "other"},
    {10, "挂客房帐", "to_stay"}, {11, "挂团体帐", "to_group"}, {12, "挂单位帐", "to_company"},
    {15, "总计", "total"}};

// Payments are stored negative: the takings are their negated sums. A check settled by
// transfer counts with its total under the kind of account it went to, and not by payments.
constexpr const char* kPaymentSums =
    "with checks as (select CAccount, ISJZ = 1 as moved, Account, coalesce(AllAmount, 0) as total "
    "  from Corder where State = 'O'), "
    "paid as (select -coalesce(sum(c.amount) filter (where c.payType = '1'), 0) as cash, "
    "    -coalesce(sum(c.amount) filter (where c.payType = '2'), 0) as card, "
    "    -coalesce(sum(c.amount) filter (where c.payType = '3'), 0) as foreign_card, "
    "    -coalesce(sum(c.amount) filter (where c.payType = '4'), 0) as cheque, "
    "    -coalesce(sum(c.amount) filter (where c.payType = '5'), 0) as member, "
    "    -coalesce(sum(c.amount) filter (where c.payType not in ('1', '2', '3', '4', '5')), 0) "
    "      as other, "
    "    -coalesce(sum(c.amount), 0) as all_paid "
    "  from checks k join Cashier c on c.Account = k.CAccount "
    "  where not coalesce(k.moved, false) and c.payType <> ''), "
    "moved as (select coalesce(sum(total) filter (where Account like 'S%'), 0) as to_stay, "
    "    coalesce(sum(total) filter (where Account like 'G%'), 0) as to_group, "
    "    coalesce(sum(total) filter (where Account like 'A%'), 0) as to_company, "
    "    coalesce(sum(total), 0) as all_moved "
    "  from checks where moved) "
    "select p.cash, p.card, p.foreign_card, p.cheque, p.member, p.other, m.to_stay, "
    "  m.to_group, m.to_company, p.all_paid + m.all_moved as total from paid p, moved m";

void WritePaymentDayBill(JobContext& ctx) {
  platform::ResultSet sums = ctx.Query(kPaymentSums);
  platform::DbDate ysDate{ctx.YsDate()};
  QString values;
  platform::DbParams params{ysDate};
  for (const PaymentRow& row : kPaymentRows) {
    if (!values.isEmpty()) values += ", ";
    values += QStringLiteral("($1, %1, $%2, $%3)")
                  .arg(row.yid)
                  .arg(params.size() + 1)
                  .arg(params.size() + 2);
    params.push_back(row.name);
    params.push_back(MoneyText(sums.Field(0, row.column).Text()));
  }
  // A rerun for the same day replaces the day's ten rows.
  ctx.InTransaction([&] {
    ctx.ExecSql("delete from HotelYSReportDingFKDayBill where YSDate = $1", {ysDate});
    ctx.ExecSql(
        "insert into HotelYSReportDingFKDayBill (YSDate, YID, YName, MAmount) values " + values,
        params);
  });
}

// The closed checks not yet in history, as `c`.
constexpr const char* kChecksToCopy =
    "c.State = 'O' and not exists (select 1 from HisCOrder h where h.CAccount = c.CAccount)";

// Every check with its dishes in two statements: the dishes first, then the checks (a check in
// history is what tells the later steps that its dishes are there too).
void CopyAllChecksToHistory(JobContext& ctx) {
  const platform::DbParams params{platform::DbDate{ctx.YsDate()}};
  HistoryTable(ctx, "HisCOrderitem")
      .CopyRows({{},
                 "COrderItem",
                 "i",
                 QStringLiteral("join Corder c on c.CAccount = i.CAccount where %1 "
                                "order by i.CAccount")
                     .arg(kChecksToCopy),
                 {{"ysdate", "$1::date"}},
                 {}},
                params);
  HistoryTable(ctx, "HisCOrder")
      .CopyRows({{},
                 "Corder",
                 "c",
                 QStringLiteral("where %1 order by c.CAccount").arg(kChecksToCopy),
                 {{"State", "'D'"},
                  {"AllAmount",
                   "round(coalesce((select sum(p.amount) from Cashier p "
                   "where p.Account = c.CAccount and coalesce(p.FeesNO, '') not like 'A%'), 0), "
                   "2)"},
                  {"InTime", "$1::date"}},
                 {}},
                params);
}

void CopyChecksToHistory(JobContext& ctx) {
  if (DoneAsOneSet(ctx, [&] { CopyAllChecksToHistory(ctx); })) return;
  platform::DbDate ysDate{ctx.YsDate()};
  // A check already in history is skipped whole. Its history total is what was charged to it:
  // every posting but the payments.
  platform::ResultSet checks = ctx.Query(
      "select c.*, coalesce((select sum(p.amount) from Cashier p where p.Account = c.CAccount "
      "  and coalesce(p.FeesNO, '') not like 'A%'), 0) as charged "
      "from Corder c where c.State = 'O' "
      "and not exists (select 1 from HisCOrder h where h.CAccount = c.CAccount) "
      "order by c.CAccount");
  HistoryTable hisCheck(ctx, "HisCOrder");
  HistoryTable hisItem(ctx, "HisCOrderitem");
  const FieldValues itemSet{{"ysdate", ysDate}};
  for (int i = 0; i < checks.RowCount(); ++i) {
    QString account = TextOf(checks, i, "CAccount");
    MoveOrderToHistory(ctx, "11504", account, [&] {
      platform::ResultSet items =
          ctx.Query("select * from COrderItem where CAccount = $1", {account});
      for (int item = 0; item < items.RowCount(); ++item) hisItem.Append(items, item, itemSet);
      hisCheck.Append(checks, i,
                      {{"State", "D"},
                       {"AllAmount", MoneyText(checks.Field(i, "charged").Text())},
                       {"InTime", ysDate}});
    });
  }
}

void WriteRevenueByDishClass(JobContext& ctx) {
  platform::DbDate ysDate{ctx.YsDate()};
  platform::ResultSet sums = ctx.Query(
      "select coalesce(sum(type1), 0) as type1, coalesce(sum(type2), 0) as type2, "
      "  coalesce(sum(type3), 0) as type3, coalesce(sum(type4), 0) as type4, "
      "  coalesce(sum(type5), 0) as type5, coalesce(sum(type6), 0) as type6, "
      "  coalesce(sum(type7), 0) as type7 from v_J008 where intime = $1",
      {ysDate});
  auto money = [&](const char* column) { return MoneyText(sums.Field(0, column).Text()); };
  ctx.ExecSql(
      "update HotelYSReport set CT_F1 = $1, CT_F2 = $2, CT_F3 = $3, CT_F4 = $4, CT_F5 = $5, "
      "CT_F6 = $6, CT_All = $7, HotelFei = HotelFei + $7::numeric where ysdate = $8",
      {money("type1"), money("type2"), money("type3"), money("type4"), money("type5"),
       money("type6"), money("type7"), ysDate});
}

}  // namespace

void CloseRestaurantDay(JobContext& ctx) {
  ctx.Guard("11503", [&] { WritePaymentDayBill(ctx); });
  ctx.Guard("11504", [&] { CopyChecksToHistory(ctx); });
  ctx.Guard("11504-A", [&] { WriteRevenueByDishClass(ctx); });
}

void BuildPayTypeTakings(JobContext& ctx) {
  platform::DbDate ysDate{ctx.YsDate()};
  platform::DateTime day = ctx.YsDate();
  platform::DbDate monthStart{platform::DateTime(day.Year(), day.Month(), 1)};
  // Per payment type that took money on the day: its takings by meal period (1 to 5; checks of
  // another period count only in the month) and of the month the day falls in.
  platform::ResultSet types = ctx.Query(
      "select t.typedesc, d.a, d.b, d.c, d.d, d.e, d.a + d.b + d.c + d.d + d.e as m, "
      "  (select coalesce(sum(h.AllAmount), 0) from HisCOrder h where h.paytype = t.paytype "
      "   and h.InTime >= $2 and h.InTime < ($2::date + interval '1 month')::date) as n "
      "from paytype t cross join lateral (select count(*) as checks, "
      "    coalesce(sum(AllAmount) filter (where sibieid = 1), 0) as a, "
      "    coalesce(sum(AllAmount) filter (where sibieid = 2), 0) as b, "
      "    coalesce(sum(AllAmount) filter (where sibieid = 3), 0) as c, "
      "    coalesce(sum(AllAmount) filter (where sibieid = 4), 0) as d, "
      "    coalesce(sum(AllAmount) filter (where sibieid = 5), 0) as e "
      "  from HisCOrder where paytype = t.paytype and InTime = $1) d "
      "where d.checks > 0 order by t.paytype",
      {ysDate, monthStart});
  const char* const columns[] = {"a", "b", "c", "d", "e", "m", "n"};
  const QString insert = QStringLiteral(
      "insert into YJ_FKSR (SRDate, MID, PayType, ACan, BCan, CCan, DCan, ECan, MCan, NCan) "
      "values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)");
  ctx.InTransaction([&] {
    ctx.ExecSql("delete from YJ_FKSR where SRDate = $1", {ysDate});
    int mid = 1;
    for (int i = 0; i < types.RowCount(); ++i, ++mid) {
      platform::DbParams params{ysDate, mid, TextOf(types, i, "typedesc")};
      for (const char* column : columns) params.push_back(MoneyText(types.Field(i, column).Text()));
      ctx.ExecSql(insert, params);
    }
    // The totals of the rows just written, as they were written.
    ctx.ExecSql(
        "insert into YJ_FKSR (SRDate, MID, PayType, ACan, BCan, CCan, DCan, ECan, MCan, NCan) "
        "select $1, $2, '合计', coalesce(sum(ACan), 0), coalesce(sum(BCan), 0), "
        "coalesce(sum(CCan), 0), coalesce(sum(DCan), 0), coalesce(sum(ECan), 0), "
        "coalesce(sum(MCan), 0), coalesce(sum(NCan), 0) from YJ_FKSR where SRDate = $1",
        {ysDate, mid});
  });
}

}  // namespace vosk
