#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>

// How VoskServer and the two bridges run as services of the system's service manager: without
// a display, their lines on standard error with the journal's priority prefixes, their state
// told over the notification socket (ready, status, still alive), and the end signals handled
// in the event loop.
namespace vosk::service {

// The command-line switch that starts a program as a service.
inline constexpr const char* kServiceSwitch = "--service";

// Reads the command line before the application object exists. With the switch, the program
// runs without a display (the offscreen platform unless QT_QPA_PLATFORM names another) and
// Active() is true from then on.
bool Prepare(int argc, char** argv);
bool Active();

// The syslog priorities the journal reads from the start of a line.
enum class Priority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6, kDebug = 7 };
// "<p>text" on standard error, one such line for each line of the text.
void Say(Priority priority, const QString& text);
// Qt's own messages said with the priority of their kind from now on (a fatal one as an error),
// instead of bare on standard error where the journal would take them for information.
void SayQtMessages();
// A program's log line on standard error: for the journal (Say) in service mode, as it is for
// the terminal it was started from otherwise.
void SayLogLine(Priority priority, const QString& text);

// One message to the service manager's notification socket ($NOTIFY_SOCKET); nothing when the
// program was not started by one.
void Notify(const QString& state);

// WATCHDOG=1, at most four times per watchdog interval, so that it may be called as often as
// anything likes (before each statement, in each wait). Nothing when the service manager
// watches no interval.
void KeepAlive();
// The interval the service manager watches, in milliseconds; 0 when it watches none.
int WatchdogIntervalMs();
// How long work that does not return to the event loop may go between KeepAlive calls: a
// quarter of the interval, at most a second.
int KeepAliveSliceMs();

// The folder a service keeps its files in ($STATE_DIRECTORY, which the unit's StateDirectory=
// sets) and the folder of its configuration ($CONFIGURATION_DIRECTORY); fallback when the
// manager set none.
QString StateFolder(const QString& fallback);
QString ConfigurationFolder(const QString& fallback);

// SIGTERM, SIGINT and SIGHUP, handled in the event loop: the handler only notes the signal,
// and Requested is emitted at the loop's next turn. Pending() is true from the moment a signal
// came, for work that runs long without returning to the loop.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  static bool Pending();

 signals:
  void Requested(int signalNumber);

 private:
  QSocketNotifier* notifier_ = nullptr;
};

// The service's side of the event loop: WATCHDOG=1 at half the interval, and STATUS= with
// each new text of the status line (read from status once a second), said on standard error at
// the priority priorityOf gives it (info when unset).
class ServiceHeartbeat : public QObject {
  Q_OBJECT

 public:
  using PriorityOf = std::function<Priority(const QString& text)>;
  explicit ServiceHeartbeat(std::function<QString()> status, PriorityOf priorityOf = {},
                            QObject* parent = nullptr);
  // Reads the status at once and says it when it changed.
  void Refresh();

 private:
  std::function<QString()> status_;
  PriorityOf priorityOf_;
  QString said_;
  QTimer timer_;
};

}  // namespace vosk::service
