#pragma once

#include <functional>
#include <map>

#include "FileSources.h"
#include "PassContext.h"
#include "time/Clock.h"

namespace vosk::phone {

class PassHost;

// The status line after a pass: when it collected, the calls posted to a stay in the pass and
// since the window was shown, and the calls of the pass not posted for what they hold.
QString CollectionStatus(const QString& nowText, int passCount, int totalCount, int refused);

// One collection pass per tick of the pass timer: reads the configured call store and posts
// its calls to PhoneItem, then records when it collected.
class CollectionPass {
 public:
  using Source = std::function<void(PassContext&)>;

  // serverClock reads the database server's clock; localClock the computer's.
  CollectionPass(platform::Database& db, platform::Clock& serverClock, platform::Clock& localClock,
                 PassHost& host, PassSettings settings, FileSourceServices fileServices = {});

  // The source of a kind: the file sources are built in, the database sources are registered
  // by their own code; kind 6 runs the source of 16, a kind without a source reads nothing.
  void SetSource(int kind, Source source) { sources_[kind] = std::move(source); }

  // One pass (the pass timer's tick). The pass timer is off while it runs and is switched on
  // again at its end unless the pass stopped.
  void Run();

  const PassSettings& Settings() const { return settings_; }
  // The services the window gives the sources (rating, the bill-file reader).
  const FileSourceServices& Services() const { return fileServices_; }

 private:
  bool Paused();
  bool ConnectionAlive();
  // The connection test of a pass: on failure the window says so and the pass re-arms.
  bool ConnectionUp();
  void RunPass();
  void Rearm();

  platform::Database& db_;
  platform::Clock& serverClock_;
  platform::Clock& localClock_;
  PassHost& host_;
  PassSettings settings_;
  FileSourceServices fileServices_;
  std::map<int, Source> sources_;
  vosk::LogOnce said_;
};

}  // namespace vosk::phone
