#include "AuditRoomCharges.h"

#include "AuditText.h"
#include "MoneyText.h"

namespace vosk {

namespace {

// A running row transferred to an account that has left the house no longer collects the
// stay's charge: what it holds counts as posted, the rest goes on the stay itself.
bool TransferredToDeparted(JobContext& ctx, const QString& desAcc) {
  const char* inHouse = nullptr;
  if (desAcc.startsWith('S'))
    inHouse = "select 1 from Sorder where SAccount = $1 and State = 'I'";
  else if (desAcc.startsWith('G'))
    inHouse = "select 1 from Gorder where GAccount = $1 and State = 'I'";
  else
    return false;
  auto& check = ctx.Db().ADOS2;
  check.Open(inHouse, {desAcc});
  bool departed = check.Eof();
  check.Close();
  return departed;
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
    platform::DateTime today = ctx.Today();
    auto due = stays.Field("LBFeeTime").AsDateTime();
    if (!due || due->Date() != today) continue;
    int fixedDays = 0;
    if (!calendarMonth) {
      // Checked before the charge: a stay charged without its next due date would never
      // fall due again.
      bool ok = false;
      fixedDays = fixedDaysText.trimmed().toInt(&ok);
      if (!ok)
        throw std::runtime_error(
            ("'" + fixedDaysText + "' is not a valid integer value").toStdString());
    }
    QString account = TextOf(stays, "SAccount");
    QString price = MoneyText(stays.Field("TPrice").Text());
    // The charge and the next due date go together: a month is never charged twice nor
    // skipped because only one of them was stored.
    ctx.InTransaction([&] {
      running.Open(
          "select AutoID from Cashier where FeesNO = 'B002' and Account = $1 "
          "order by AutoID limit 1",
          {account});
      if (running.Eof()) {
        ctx.ExecSql(
            "insert into Cashier (CashierID, FeesNO, Account, amount, operator, RoomNO, ISZDZ) "
            "values ('2', 'B002', $1, $2, 'admin', $3, 1)",
            {account, price, TextOf(stays, "RoomNO")});
      } else {
        ctx.ExecSql("update Cashier set amount = $1, starttime = $2 where AutoID = $3",
                    {price, ctx.Now(), TextOf(running, "AutoID")});
      }
      ctx.ExecSql("update Sorder set LBFeeTime = $1 where SAccount = $2",
                  {platform::DbDate{NextMonthlyDueDate(today, calendarMonth, fixedDays)}, account});
    });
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
    auto& running = ctx.Db().ADOS1;
    stays.Open(
        "select TPrice, SAccount, RoomNO from Sorder "
        "where State = 'I' and coalesce(RZTypeID, 0) not in (2, 6) order by SAccount");
    for (; !stays.Eof(); stays.Next()) {
      QString account = TextOf(stays, "SAccount");
      QString roomNo = TextOf(stays, "RoomNO");
      QString price = MoneyText(stays.Field("TPrice").Text());
      running.Open(
          "select AutoID, desAcc, amount from Cashier where FeesNO = 'B002' and Account = $1 "
          "order by AutoID limit 1",
          {account});
      std::optional<QString> posted;  // set when the difference is to be posted
      if (running.Eof()) {
        posted = QStringLiteral("0.00");
      } else {
        QString desAcc = TextOf(running, "desAcc");
        if (!desAcc.isEmpty() && TransferredToDeparted(ctx, desAcc))
          posted = MoneyText(running.Field("amount").Text());
      }
      if (!posted) {
        QString autoId = TextOf(running, "AutoID");
        try {
          ctx.ExecSql("update Cashier set amount = $1, starttime = $2 where AutoID = $3",
                      {price, ctx.Now(), autoId});
        } catch (const std::exception&) {
          ctx.WriteLog(QStringLiteral("内部错误代码:100 加收全日房费出错") + account +
                       QStringLiteral("房间号:") + roomNo);
        }
        continue;
      }
      if (*posted == price) continue;
      try {
        ctx.ExecSql(
            "insert into Cashier (FeesNO, Account, amount, starttime, operator, RoomNO, ISZDZ) "
            "values ('B003', $1, $2, $3, 'admin', $4, 1)",
            {account, MoneyText(price.toDouble() - posted->toDouble()), ctx.Today(), roomNo});
      } catch (const std::exception&) {
        ctx.WriteLog(QStringLiteral("内部错误代码:100AAA 加收全日房费出错") + account +
                     QStringLiteral("房间号:") + roomNo);
      }
    }
    stays.Close();
    running.Close();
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
