#pragma once

#include <QString>
#include <QStringList>

namespace vosk::police {

// What an import pass needs of the bridge window: its status line, its alarm, its pass timer
// and its counters. The window implements it; tests record it.
class PolicePassHost {
 public:
  virtual ~PolicePassHost() = default;

  // The one panel of the status bar.
  virtual void SetStatus(const QString& text) = 0;
  // On: the alarm timer beeps every 8 s. Off: the alarm timer stops.
  virtual void SetStoreAlarm(bool on) = 0;
  // Brings the window back to its normal state, so the operator sees the failure.
  virtual void RestoreWindow() = 0;
  // One beep at 300 Hz.
  virtual void Beep(int durationMs) = 0;

  // Guests taken up since the window was shown.
  virtual int TotalCount() const = 0;
  virtual void AddToTotal(int guests) = 0;

  // The minutes value of the spin edit.
  virtual int IntervalMinutes() const = 0;
  // The pass timer: its interval and whether it runs.
  virtual void SetPassIntervalMs(int ms) = 0;
  virtual void SetPassTimerOn(bool on) = 0;

  // One line for the operator's log: a registration that could not be taken up.
  virtual void Log(const QString& line) = 0;
  // The registrations held for a later pass, one line each (none: the list is empty).
  virtual void ShowHeld(const QStringList& lines) = 0;
};

}  // namespace vosk::police
