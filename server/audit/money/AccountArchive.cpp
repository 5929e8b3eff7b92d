#include "AccountArchive.h"

#include "AuditText.h"
#include "CashierTriggers.h"
#include "HistoryCopy.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// Cashier row c belongs to one of the accounts of parameter $1: its own row (desAcc null or
// empty) or a row transferred to it. Looked up through the two indexes, account by account.
QString BelongsToAccounts() {
  return QStringLiteral(
             "c.AutoID in (select x.AutoID from Cashier x join %1 on x.Account = l.account "
             "  where coalesce(x.desAcc, '') = '' "
             "  union all select x.AutoID from Cashier x join %1 on x.desAcc = l.account)")
      .arg(AccountsIn(1, "l"));
}

// Removes the Cashier rows c that `condition` selects and moves the orders' totals as the
// totals trigger would for each of them (run it with that trigger off). The journal counts the
// rows removed and the orders moved.
void RemoveCashierRows(JobContext& ctx, const QString& condition,
                       const platform::DbParams& params) {
  const platform::ResultSet counts =
      ctx.Query(QStringLiteral("with gone as (delete from Cashier c where %1 "
                               "  returning c.Account, c.desAcc, c.FeesNO, c.amount, c.ISCheckOut, "
                               "  c.ZYSDate, -1 as sign), %2 "
                               "select (select count(*) from gone) as removed, %3 as totals")
                    .arg(condition, CashierTotalsMovedBy(QStringLiteral("select * from gone")),
                         QLatin1String(kCashierTotalsChanged)),
                params);
  ctx.CountChanged(counts.Field(0, "removed").Int() + counts.Field(0, "totals").Int());
}

// Only some installations have the internet accounts table.
bool HasInternetAccounts(JobContext& ctx) {
  return ctx.Query("select to_regclass('internetinterface') is not null as present")
             .Field(0, 0)
             .Text() == "t";
}

}  // namespace

void ArchiveCashiers(JobContext& ctx, const QStringList& accounts, CashierHistory history) {
  const platform::DbParams params{JsonTexts(accounts), platform::DbDate{ctx.YsDate()}};
  HistoryTable hisCashier(ctx, "HisCashier");
  // A copy is dated the business day when the row has no date. With history every row's copy
  // replaces the one held; without, only the rows history lacks are copied.
  RowsCopy copy{{},
                "Cashier",
                "c",
                "where " + BelongsToAccounts(),
                {{"ysdate", "coalesce(c.ysdate, $2::date)"}},
                {}};
  if (history == CashierHistory::kWith) {
    copy.onKey = "AutoID";
  } else {
    copy.rest += " and not exists (select 1 from HisCashier h where h.AutoID = c.AutoID)";
  }
  copy.rest += " order by c.AutoID";
  hisCashier.CopyRows(copy, params);
  // Payments stay in Cashier until the purge of old rows.
  RemoveCashierRows(ctx, BelongsToAccounts() + " and coalesce(c.FeesNO, '') not like 'A%'",
                    {params[0]});
}

void ArchiveCashier(JobContext& ctx, const QString& account, CashierHistory history) {
  // An empty desAcc marks an own row just as a null one does. held_in_history is not a column
  // of HisCashier, so the copies leave it out.
  platform::ResultSet rows = ctx.Query(
      "select c.*, exists (select 1 from HisCashier h where h.AutoID = c.AutoID) "
      "  as held_in_history from Cashier c "
      "where (c.Account = $1 and coalesce(c.desAcc, '') = '') or c.desAcc = $1 order by c.AutoID",
      {account});
  HistoryTable hisCashier(ctx, "HisCashier");
  for (int i = 0; i < rows.RowCount(); ++i) {
    QString autoId = TextOf(rows, i, "AutoID");
    bool payment = TextOf(rows, i, "FeesNO").startsWith('A');
    bool replace = history == CashierHistory::kWith;
    bool copy = replace || TextOf(rows, i, "held_in_history") != "t";
    if (!copy) {
      if (!payment) ctx.ExecSql("delete from Cashier where AutoID = $1", {autoId});
      continue;
    }
    ctx.InTransaction([&] {
      FieldValues set;
      if (rows.Field(i, "ysdate").IsNull())
        set.push_back({"ysdate", platform::DbDate{ctx.YsDate()}});
      if (replace) ctx.ExecSql("delete from HisCashier where AutoID = $1", {autoId});
      hisCashier.Append(rows, i, set);
      if (!payment) ctx.ExecSql("delete from Cashier where AutoID = $1", {autoId});
    });
  }
}

void PurgeGuestAccount(JobContext& ctx, const QString& account) {
  ArchiveCashier(ctx, account, CashierHistory::kWithout);
  platform::ResultSet billed =
      ctx.Query("select ARAccount from Sorder where Account = $1 order by SAccount", {account});
  if (billed.RowCount() > 0) {
    QString arAccount = TextOf(billed, 0, "ARAccount");
    if (!arAccount.isEmpty())
      ctx.ExecSql("update Cashier set ARBalanceState = 1 where Account = $1 and desAcc = $2",
                  {account, arAccount});
  }
  ctx.ExecSql("delete from RoomChart where Account = $1", {account});
  ctx.ExecSql("delete from Sorder where SAccount = $1", {account});
  if (HasInternetAccounts(ctx))
    ctx.ExecSql("delete from InternetInterface where SAccount = $1", {account});
}

void PurgeGuestAccounts(JobContext& ctx, const QStringList& accounts) {
  const platform::DbParams list{JsonTexts(accounts)};
  WithCashierTotalsTriggerOff(ctx, [&] {
    ArchiveCashiers(ctx, accounts, CashierHistory::kWithout);
    // The company of the first stay (by SAccount) billed to each account.
    ctx.ExecSql(QStringLiteral("update Cashier c set ARBalanceState = 1 from ("
                               "  select distinct on (s.Account) s.Account, s.ARAccount "
                               "  from Sorder s join %1 on s.Account = l.account "
                               "  order by s.Account, s.SAccount) b "
                               "where coalesce(b.ARAccount, '') <> '' and c.Account = b.Account "
                               "and c.desAcc = b.ARAccount")
                    .arg(AccountsIn(1, "l")),
                list);
    ctx.ExecSql(QStringLiteral("delete from RoomChart r using %1 where r.Account = l.account")
                    .arg(AccountsIn(1, "l")),
                list);
    ctx.ExecSql(QStringLiteral("delete from Sorder s using %1 where s.SAccount = l.account")
                    .arg(AccountsIn(1, "l")),
                list);
    if (HasInternetAccounts(ctx))
      ctx.ExecSql(
          QStringLiteral("delete from InternetInterface i using %1 where i.SAccount = l.account")
              .arg(AccountsIn(1, "l")),
          list);
  });
}

void PurgeGroupAccount(JobContext& ctx, const QString& account) {
  ArchiveCashier(ctx, account, CashierHistory::kWithout);
  for (const char* state : {"F", "R", "C"})
    ctx.ExecSql("delete from Sorder where GAccount = $1 and State = $2", {account, state});
  platform::ResultSet billed =
      ctx.Query("select SAccount from Sorder where Account = $1 order by SAccount", {account});
  for (int i = 0; i < billed.RowCount(); ++i) PurgeGuestAccount(ctx, TextOf(billed, i, "SAccount"));
  ctx.ExecSql("delete from GARFee where GARAccount = $1", {account});
  ctx.ExecSql("delete from ARRoomPrice where ARAccount = $1", {account});
  ctx.ExecSql("delete from RoomChart where Account = $1", {account});
  ctx.ExecSql("delete from GOrder where GAccount = $1", {account});
}

}  // namespace vosk
