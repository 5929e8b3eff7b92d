#pragma once

#include <QString>
#include <QStringList>

namespace vosk::phone {

// What a collection pass needs of the bridge window: its status line, its alarm, its timer,
// its counters and the hidden buffer of the statement trace. The window implements it; tests
// record it.
class PassHost {
 public:
  virtual ~PassHost() = default;

  // The one panel of the status bar.
  virtual void SetStatus(const QString& text) = 0;
  // On: the alarm timer beeps every 5 s and the tray shows image 2. Off: alarm timer off and
  // tray image 1.
  virtual void SetStoreAlarm(bool on) = 0;
  // Brings the window back to its normal state, so the operator sees the failure.
  virtual void RestoreWindow() = 0;
  // One beep at 100 Hz for 1000 ms.
  virtual void Beep() = 0;

  // Calls posted to a stay since the window was shown.
  virtual int TotalCount() const = 0;
  virtual void AddToTotal(int calls) = 0;

  // The minutes between passes, as the spin edit shows them.
  virtual int IntervalMinutes() const = 0;
  // The pass timer: its interval and whether it runs.
  virtual void SetPassIntervalMs(int ms) = 0;
  virtual void SetPassTimerOn(bool on) = 0;

  // The lines of the statement trace (the hidden memo); the pass saves them to its file.
  virtual QStringList& TraceLines() = 0;
  // One line for the operator's log: a skipped line of a store, the error that ended a pass.
  virtual void Log(const QString& line) = 0;
};

}  // namespace vosk::phone
