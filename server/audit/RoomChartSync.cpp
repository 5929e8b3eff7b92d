#include "RoomChartSync.h"

#include <QSet>
#include <QStringList>

#include "AuditText.h"

namespace vosk {

namespace {

constexpr int kPauseMs = 1000;

QSet<QString> Keys(const platform::ResultSet& rows, std::string_view field) {
  QSet<QString> keys;
  for (int i = 0; i < rows.RowCount(); ++i) keys.insert(TextOf(rows, i, field));
  return keys;
}

// Pass 1: a block for each live order without one.
void AddMissingBlocks(JobContext& ctx) {
  const QSet<QString> charted = Keys(ctx.Query("select Account from RoomChart"), "Account");
  platform::ResultSet stays = ctx.Query(
      "select SAccount, State, arvDate from Sorder where State in ('R', 'C', 'I') "
      "order by SAccount");
  QStringList due;
  for (int i = 0; i < stays.RowCount(); ++i) {
    QString account = TextOf(stays, i, "SAccount");
    if (charted.contains(account)) continue;
    // A reservation that should have arrived before today gets no block: no pause for it.
    if (TextOf(stays, i, "State") != "I") {
      auto arrival = stays.Field(i, "arvDate").AsDateTime();
      if (!arrival || arrival->Date() < ctx.Today()) continue;
    }
    ctx.Wait(kPauseMs);
    due << account;
  }
  if (due.isEmpty()) return;
  // The fresh look and the blocks in one statement, from the orders as they are now: a client
  // may have written a block, moved a guest or cancelled an order during the pauses. One
  // statement for all of them: looked for one account at a time, the growing chart would be
  // read whole at each look whenever its statistics still call it empty.
  const QString kSeparator = QStringLiteral("\n");
  const char* const kFresh =
      "and (s.State = 'I' or (s.State in ('R', 'C') and s.arvDate >= $2)) "
      "and not exists (select 1 from RoomChart c where c.Account = s.SAccount)";
  const QString insert = QStringLiteral(
      "insert into RoomChart (RoomNo, RoomType, Type, Account, SDate, EDate) "
      "select s.RoomNO, s.RoomTypeID, case when s.State = 'I' then 'I' else 'R' end, s.SAccount, "
      "s.arvDate::date, s.offDate::date from Sorder s where ");
  try {
    ctx.ExecSql(insert + "s.SAccount = any(string_to_array($1, $3)) " + kFresh,
                {due.join(kSeparator), ctx.Today(), kSeparator});
    return;
  } catch (const platform::DbError& e) {
    if (e.ConnectionLost()) throw;
  }
  // Refused as a whole: one stay at a time, in order, so that the blocks written and the
  // failure logged are those of the stay that is refused.
  for (const QString& account : due)
    ctx.ExecSql(insert + "s.SAccount = $1 " + kFresh, {account, ctx.Today()});
}

// The live records behind a block, by the first letter of its account.
struct Owner {
  QChar letter;
  const char* liveKeys;  // the keys of the live records, for the loaded list
  const char* alive;     // the fresh look at one account ($1)
};
const Owner kOwners[] = {
    {'S', "select SAccount as Account from Sorder where State in ('R', 'C', 'I')",
     "select 1 from Sorder where SAccount = $1 and State in ('R', 'C', 'I')"},
    {'U', "select HAccount as Account from roomhu where State = 'I'",
     "select 1 from roomhu where HAccount = $1 and State = 'I'"},
    {'B', "select BAccount as Account from roomoo where State = 'I'",
     "select 1 from roomoo where BAccount = $1 and State = 'I'"},
};

// Pass 2: the blocks of orders and records that are gone, and the room types.
void DeleteStaleBlocksAndFixTypes(JobContext& ctx) {
  QSet<QString> live[std::size(kOwners)];
  for (std::size_t o = 0; o < std::size(kOwners); ++o)
    live[o] = Keys(ctx.Query(kOwners[o].liveKeys), "Account");
  platform::ResultSet rooms = ctx.Query("select RoomNO, Roomtypeid from room");
  QHash<QString, QString> roomTypes;
  for (int i = 0; i < rooms.RowCount(); ++i)
    if (!rooms.Field(i, "Roomtypeid").IsNull())
      roomTypes.insert(TextOf(rooms, i, "RoomNO"), TextOf(rooms, i, "Roomtypeid"));
  platform::ResultSet blocks =
      ctx.Query("select RoomNo, RoomType, Account from RoomChart order by Account, RoomNo");

  // An account is looked at once however many blocks it has: they go together.
  QSet<QString> looked;
  for (int i = 0; i < blocks.RowCount(); ++i) {
    QString account = TextOf(blocks, i, "Account");
    for (std::size_t o = 0; o < std::size(kOwners); ++o) {
      if (!account.startsWith(kOwners[o].letter) || live[o].contains(account)) continue;
      if (looked.contains(account)) break;
      looked.insert(account);
      ctx.Wait(kPauseMs);
      ctx.ExecSql(QStringLiteral("delete from RoomChart where Account = $1 and not exists (%1)")
                      .arg(kOwners[o].alive),
                  {account});
      break;
    }
  }

  QSet<QString> retyped;
  for (int i = 0; i < blocks.RowCount(); ++i) {
    QString account = TextOf(blocks, i, "Account");
    auto type = roomTypes.constFind(TextOf(blocks, i, "RoomNo"));
    if (type == roomTypes.constEnd() || *type == TextOf(blocks, i, "RoomType")) continue;
    if (retyped.contains(account)) continue;
    retyped.insert(account);
    // Every block of the account takes the type of its own room as the room is now.
    ctx.ExecSql(
        "update RoomChart c set RoomType = r.Roomtypeid from room r where c.Account = $1 "
        "and r.RoomNO = c.RoomNo and r.Roomtypeid is not null "
        "and c.RoomType is distinct from r.Roomtypeid",
        {account});
  }
}

}  // namespace

void SyncRoomChart(JobContext& ctx) {
  ctx.Guard("11003Y", [&] {
    AddMissingBlocks(ctx);
    DeleteStaleBlocksAndFixTypes(ctx);
  });
}

}  // namespace vosk
