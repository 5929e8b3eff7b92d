#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "CallPosting.h"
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

  platform::DateTime lastTime{};   // PhoneLastTime as the pass found it
  platform::DateTime serverNow{};  // the server clock at the start of the pass (NowText)
  platform::DateTime localNow{};   // the computer's clock at the start of the pass
  QString phoneISsihua{};
  QString phonePWS{};

  // Set by the source. The status line shows nowText; PhoneLastTime becomes newLastTime, or is
  // left alone when the source read no span of time (nullopt).
  QString nowText{};
  std::optional<platform::DateTime> newLastTime{};
  // Set by OpenStore when the store could not be reached: the pass ends without bookkeeping.
  bool storeFailed = false;

  // Opens the store of a source: `open` throws when the store cannot be reached. On failure
  // the alarm sounds, the status line says so, the pass re-arms and ends without touching
  // PhoneLastTime (returns false); on success the alarm stops.
  bool OpenStore(const std::function<void()>& open);
  // The failure path of OpenStore, also taken when a store that opened turns out not readable
  // yet while the source reads it (a file still being copied).
  void StoreUnreachable();
};

}  // namespace vosk::phone
