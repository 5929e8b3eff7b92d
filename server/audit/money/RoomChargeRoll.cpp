#include "RoomChargeRoll.h"

#include "AuditText.h"
#include "CashierTriggers.h"
#include "HistoryCopy.h"
#include "PostingKey.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// A stay collects its day's room charge in one running row; a second one would be rolled and
// charged as well. The extra rows go, but not without a trace: each is logged with its amount
// and kept in HisCashier (dated the business day when it has no date yet), and a row whose
// copy cannot be stored stays where it is.
void RemoveDuplicateRunningRows(JobContext& ctx) {
  ctx.Guard("11401A", [&] {
    HistoryTable hisCashier(ctx, "HisCashier");
    // Every running row of an open stay after its first, in one read: by stay, then by age.
    auto& running = ctx.Db().ADOS1;
    running.Open(
        "select c.* from Cashier c "
        "where c.FeesNO = 'B002' "
        "and exists (select 1 from Sorder s where s.SAccount = c.Account and s.State in ('I', "
        "'K')) "
        "and exists (select 1 from Cashier e where e.FeesNO = 'B002' and e.Account = c.Account "
        "and e.AutoID < c.AutoID) "
        "order by c.Account, c.AutoID");
    for (; !running.Eof(); running.Next()) {
      QString account = TextOf(running, "Account");
      QString autoId = TextOf(running, "AutoID");
      ctx.WriteLog(QStringLiteral("删除重复的房费滚存记录:") + account + QStringLiteral(" 编号:") +
                   autoId + QStringLiteral(" 金额:") + TextOf(running, "amount"));
      try {
        ctx.InTransaction([&] {
          FieldValues set;
          if (running.Field("ysdate").IsNull())
            set.push_back({"ysdate", platform::DbDate{ctx.YsDate()}});
          // A copy from an earlier night gives way to the row as it is now.
          ctx.ExecSql("delete from HisCashier where AutoID = $1", {autoId});
          hisCashier.Append(running.Rows(), running.RecNo(), set);
          if (ctx.Db().ADQRun.Execute("delete from Cashier where AutoID = $1", {autoId}) != 1)
            throw std::runtime_error("the row is gone");
        });
      } catch (const std::exception& e) {
        ctx.Log().WriteFailure("11401A", account + QStringLiteral(" 编号:") + autoId +
                                             QStringLiteral(" 未删除 ") +
                                             QString::fromUtf8(e.what()));
      }
    }
    running.Close();
  });
}

// The running rows of the open stays not rolled yet for the business date ($1) rolled in one
// statement, one per stay (its first, as one by one): a stay's day is rolled once, and a stay
// whose day is rolled keeps its running rows for the new day. Each day's row is written exactly
// as the row-by-row form writes it: its amount straight from the running row, locked until the
// reset; desAcc only when there is one; the bill folder and its checkout flag only for a row
// in a folder, else the columns' own zeros. The same statement moves the orders' totals as the
// totals trigger would for each day's row and each reset (which differ where a running row was
// in a settlement a night closed); run it with that trigger off.
void RollAllRunningRows(JobContext& ctx) {
  const platform::ResultSet counts = ctx.Query(
      "with rolled as ("
      "  select c.AutoID, c.Account, c.amount, c.desAcc, c.ZhangTaoID, c.ISCheckOut, c.FeesNO, "
      "    c.ZYSDate, s.RoomNO "
      "  from Cashier c cross join lateral ("
      "    select RoomNO from Sorder where SAccount = c.Account and State in ('I', 'K') limit 1"
      "  ) s where c.FeesNO = 'B002' and not exists (select 1 from Cashier e "
      "    where e.FeesNO = 'B002' and e.Account = c.Account and e.AutoID < c.AutoID) "
      "  and not " +
          posting::Posted(posting::kRoll, "c.Account", "$1") +
          " for update of c"
          "), added as ("
          "  insert into Cashier (FeesNO, Account, amount, operator, RoomNo, ISZDZ, FFDate, "
          "    disReason, desAcc, ZhangTaoID, ISCheckOut, " +
          posting::kColumns +
          ") select 'B001', Account, amount, 'admin', RoomNO, 1, $1, $2, nullif(desAcc, ''), "
          "    coalesce(ZhangTaoID, 0), "
          "    case when coalesce(ZhangTaoID, 0) <> 0 and ISCheckOut = 1 then 1 else 0 end, " +
          posting::KeyValues("$1", posting::kRoll, "Account") +
          "  from rolled order by AutoID "
          "  returning Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate, 1 as sign"
          "), reset as ("
          "  update Cashier set amount = 0, ISCheckOut = 0, ZhangTaoID = 0, RoomNO = rolled.RoomNO "
          "  from rolled where Cashier.AutoID = rolled.AutoID "
          "  returning Cashier.Account, Cashier.desAcc, Cashier.FeesNO, Cashier.amount, "
          "    Cashier.ISCheckOut, Cashier.ZYSDate, rolled.Account as was_Account, "
          "    rolled.desAcc as was_desAcc, rolled.FeesNO as was_FeesNO, rolled.amount as "
          "was_amount, "
          "    rolled.ISCheckOut as was_ISCheckOut, rolled.ZYSDate as was_ZYSDate"
          "), " +
          CashierTotalsMovedBy("select * from added union all " + CashierRowsChanged("reset")) +
          " select (select count(*) from rolled) as picked, (select count(*) from added) as added, "
          "(select count(*) from reset) as reset, " +
          kCashierTotalsChanged + " as totals",
      {platform::DbDate{ctx.YsDate()}, DateText(ctx.YsDate()) + QStringLiteral("日房费")});
  const std::int64_t picked = counts.Field(0, "picked").Int();
  if (counts.Field(0, "added").Int() != picked || counts.Field(0, "reset").Int() != picked)
    throw SetMismatch();
  ctx.CountChanged(2 * picked + counts.Field(0, "totals").Int());
}

// The row-by-row form: each stay under its own guard.
void RollRunningRowsOneByOne(JobContext& ctx) {
  auto& rows = ctx.Db().ADOS;
  auto& stay = ctx.Db().ADOS1;
  rows.Open(("select AutoID, Account, desAcc, ISCheckOut, ZhangTaoID from Cashier c "
             "where FeesNO = 'B002' and not " +
             posting::Posted(posting::kRoll, "c.Account", "$1") + " order by AutoID")
                .toStdString(),
            {platform::DbDate{ctx.YsDate()}});
  for (; !rows.Eof(); rows.Next()) {
    QString account = TextOf(rows, "Account");
    QString roomNo;
    try {
      stay.Open("select RoomNO from Sorder where SAccount = $1 and State in ('I', 'K')", {account});
      if (stay.Eof()) continue;  // a group account or a stay that has left
      roomNo = TextOf(stay, "RoomNO");
      QString checkedOut = rows.Field("ISCheckOut").Int() == 1 ? "1" : "0";
      QString billFolder = TextOf(rows, "ZhangTaoID");
      if (billFolder.isEmpty()) billFolder = "0";
      QString ysDate = DateText(ctx.YsDate());

      QString autoId = TextOf(rows, "AutoID");
      // The day's row takes the running row's amount as stored, to the last of its four
      // decimals, straight from the row itself: what is moved is exactly what the reset
      // takes away, so the order's totals do not move. The row stays locked until the reset.
      QString columns = "FeesNO, Account, amount, operator, RoomNo, ISZDZ, FFDate, disReason, " +
                        QString(posting::kColumns);
      QString values =
          "'B001', $1, (select amount from Cashier where AutoID = $2 for update), 'admin', $3, "
          "1, $4, $5, " +
          posting::KeyValues("$4", posting::kRoll, "$1");
      platform::DbParams params{account, autoId, roomNo, platform::DbDate{ctx.YsDate()},
                                ysDate + QStringLiteral("日房费")};
      auto add = [&](const char* column, platform::DbParam value) {
        params.push_back(std::move(value));
        columns += QStringLiteral(", ") + column;
        values += QStringLiteral(", $%1").arg(params.size());
      };
      QString desAcc = TextOf(rows, "desAcc");
      if (!desAcc.isEmpty()) add("desAcc", desAcc);
      if (billFolder != "0") {
        add("ZhangTaoID", billFolder);
        add("ISCheckOut", checkedOut);
      }
      // The day's row and the reset go together: a running row rolled but not reset would be
      // rolled, and charged, again the next night.
      ctx.InTransaction([&] {
        ctx.ExecSql(QStringLiteral("insert into Cashier (%1) values (%2)").arg(columns, values),
                    params);
        auto reset = ctx.Db().ADQRun.Execute(
            "update Cashier set amount = 0, ISCheckOut = 0, ZhangTaoID = 0, RoomNO = $1 "
            "where AutoID = $2",
            {roomNo, autoId});
        if (reset != 1) throw std::runtime_error("the running row is gone");
      });
    } catch (const std::exception& e) {
      ctx.WriteLog(QStringLiteral("内部错误代码:11401-A  ") + account + QStringLiteral("房间号：") +
                   roomNo + QStringLiteral("自动滚房费出错") + QString::fromUtf8(e.what()));
    }
  }
  rows.Close();
  stay.Close();
}

void RollRunningRows(JobContext& ctx) {
  ctx.Guard("11401", [&] {
    // The set form keeps the orders' totals itself, with the totals trigger off; one by one,
    // the trigger keeps them.
    if (!DoneAsOneSet(ctx, [&] {
          InThisUnitWithCashierTotalsTriggerOff(ctx, [&] { RollAllRunningRows(ctx); });
        }))
      RollRunningRowsOneByOne(ctx);
  });
}

}  // namespace

void RollRoomCharges(JobContext& ctx) {
  RemoveDuplicateRunningRows(ctx);
  RollRunningRows(ctx);
}

void SyncCountedAmounts(JobContext& ctx) {
  ctx.Guard("11410", [&] {
    ctx.ExecSql(
        "update Cashier set ZZAmount = amount "
        "where FeesNo in ('Z004', 'B004', 'C002', 'C001') and amount <> ZZAmount");
  });
}

}  // namespace vosk
