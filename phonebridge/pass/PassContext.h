#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CallPosting.h"
#include "LogOnce.h"
#include "time/DateTime.h"

namespace vosk::phone {

class PassHost;

// The bridge's settings that a pass reads: read once at connect.
struct PassSettings {
  std::string phonePath;               // folder of the call-accounting store (PhonePath)
  int phoneType = 1;                   // source kind (PhoneType)
  QString yssTime = "04:00";           // start of the night audit, "hh:mm"
  std::filesystem::path programDir{};  // where the statement trace is written
};

// What a source of calls gets from the pass frame, and what it hands back for the bookkeeping.
struct PassContext {
  platform::Database& db;
  PassHost& host;
  CallPoster& poster;
  const PassSettings& settings;

  platform::DateTime lastTime{};  // PhoneLastTime as the pass found it
  // The earliest call start any kind posts, whatever it reads (a day, a whole file, a table's
  // newest records): a PhoneLastTime set by hand (to skip a period) is a floor for every pass.
  std::optional<platform::DateTime> floor{};
  // The earliest call start the pass takes: a day before the last collection, since a store
  // writes a call with its start only when it ends; never before a PhoneLastTime that the
  // bridge did not store itself (one set by hand to skip a period).
  platform::DateTime readFrom{};
  platform::DateTime serverNow{};  // the server clock at the start of the pass (NowText)
  platform::DateTime localNow{};   // the computer's clock at the start of the pass
  QString phoneISsihua{};
  QString phonePWS{};

  // Set by the source. The status line shows nowText; PhoneLastTime becomes newLastTime (but
  // never moves back), or is left alone when the source read no span of time (nullopt).
  QString nowText{};
  std::optional<platform::DateTime> newLastTime{};
  // Set by OpenStore when the store could not be reached: the pass ends without bookkeeping.
  bool storeFailed = false;
  // What the passes of this window have said about things that stay wrong.
  vosk::LogOnce& said;

  // Logs a line about something a store keeps wrong (a line or record that cannot be read)
  // once, not at every pass that reads it again. `key` names the thing: its file, its place and
  // its bytes, so that a line rewritten differently is logged again.
  void LogOnce(const QString& key, const QString& line);
  // The same for a call or record of the store that is not posted for what it holds: counted
  // on the status line as well, at every pass that reads it.
  void Refused(const QString& key, const QString& line);

  // Takes a call read from the store for posting at the end of the pass (CallPoster::Take):
  // a call that started before the floor is dropped; one whose values cannot be real is
  // skipped with a log line (once) and gives false. `where` names the record in the store (its
  // file and table, its line) for that line.
  bool Take(const CallRecord& call, PostingKind posting, const QString& where,
            bool zeroSkipped = false, bool traced = false);
  // Whether a call of the store at `where` may be posted: false, with the log line (once),
  // when its values cannot be real.
  bool Real(const CallRecord& call, const QString& where);

  // Opens the store of a source: `open` throws when the store cannot be reached. On failure
  // the alarm sounds, the status line says so, the pass re-arms and ends without touching
  // PhoneLastTime (returns false); on success the alarm stops.
  bool OpenStore(const std::function<void()>& open);
  // The failure path of OpenStore, also taken when a store that opened turns out not readable
  // yet while the source reads it (a file still being copied).
  void StoreUnreachable();
  // The same for a store that cannot be read, with the line that says why: logged once while
  // the store keeps failing so, again when the reason changes or after a pass that read it.
  void StoreUnreadable(const QString& line);
  // A pass that read its store whole: a later failure is logged again.
  void StoreRead();
};

// Writes sysinfo rows, each deleted and inserted again, in one transaction.
void WriteSysInfoRows(platform::Database& db, const std::vector<std::pair<QString, QString>>& rows);

}  // namespace vosk::phone
