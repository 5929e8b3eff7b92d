#pragma once

#include <QtGlobal>

#include "ServerLog.h"

namespace vosk {

// While it lives, Qt's own messages (a socket notifier on a closed socket, a platform plug-in's
// complaint) are lines of the server's log, at the level of their kind: a warning a warning, a
// critical or fatal one an error, an information line information. What the log cannot take
// (debug output, a message from a thread other than the one that made the route, one raised
// while the log writes a line) goes
// to the handler that was there before.
class QtMessageLog {
 public:
  explicit QtMessageLog(ServerLog& log);
  ~QtMessageLog();
  QtMessageLog(const QtMessageLog&) = delete;
  QtMessageLog& operator=(const QtMessageLog&) = delete;

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QtMessageHandler previous_ = nullptr;
};

}  // namespace vosk
