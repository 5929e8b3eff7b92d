#pragma once

#include <QLocale>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "ServerDatabase.h"
#include "ServerLog.h"
#include "random/Random.h"
#include "time/Clock.h"

class QWidget;

namespace vosk {

// The desktop services of the window and its operator pages.
// A message box with an OK button; on the terminal when there is no display.
using ShowMessage = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
// An input box; nullopt when the operator cancels. Password boxes do not echo.
using AskText = std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                                     const QString& prompt, bool password)>;
// Opens a web or mail link in the desktop's program for it.
using OpenUrl = std::function<void(const QUrl& url)>;

// Everything the server window takes from around it, so that tests can run it against a
// database, a folder, a clock and dialogs of their choice.
struct ServerEnvironment {
  platform::Clock* clock = nullptr;
  // The specified waits. Left empty, the window waits itself and answers the login gate
  // meanwhile (VoskServer); realWaitMs then gives how long a wait of ms specified milliseconds
  // really lasts, the specified time unless a test shortens it.
  platform::Sleeper* sleeper = nullptr;
  std::function<int(int ms)> realWaitMs;
  platform::Random* random = nullptr;
  QString programDir;
  std::string conninfo = ServerConnInfo();
  DatasetTimeouts timeouts;
  QLocale locale = QLocale::system();
  // Name of the single-instance lock and local socket.
  QString instanceKey = QStringLiteral("VoskServer");
  // UDP port of the control protocol.
  quint16 udpPort = 3139;

  ShowMessage showMessage;
  AskText askText;
  OpenUrl openUrl;
  // The close confirmation: true when the operator confirmed.
  std::function<bool(QWidget* parent)> confirmClose;
  // Creates the shared login on the open connection.
  std::function<void(platform::Database& db)> setUpSharedLogin;
  // A start-up notice that needs no answer: the log has it, and without a display it is
  // also said on the terminal, where whoever started the server reads it at once.
  std::function<void(const QString& text)> notifyTerminal;
  // Told every log line as it is written, with its level, from the first line of the start-up
  // on (a service's system journal).
  std::function<void(const QString& line, LogLevel level)> logLine;
  // True when no "VoskLogin.ini" set the shared login's values: the built-in ones are used.
  bool builtInLoginValues = false;
  // The "VoskLogin.ini" the program reads (beside it, or a service's configuration folder).
  QString loginValuesFile = QStringLiteral("VoskLogin.ini");
  // Told each new text of what the server is doing (its last tick, the audit's current step).
  std::function<void(const QString& text)> statusChanged;
  // True once the program has been asked to end (a signal): a night audit stops before its
  // next step, and the next start resumes it there.
  std::function<bool()> endRequested;
  // Ends the application at the next turn of the event loop with this exit status.
  std::function<void(int status)> quit;
};

}  // namespace vosk
