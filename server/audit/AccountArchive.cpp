#include "AccountArchive.h"

#include "AuditText.h"
#include "HistoryCopy.h"

namespace vosk {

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
  // Only some installations have the internet accounts table.
  if (ctx.Query("select to_regclass('internetinterface') is not null as present")
          .Field(0, 0)
          .Text() == "t")
    ctx.ExecSql("delete from InternetInterface where SAccount = $1", {account});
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
