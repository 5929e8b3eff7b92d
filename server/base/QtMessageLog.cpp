#include "QtMessageLog.h"

#include <QThread>

namespace vosk {

namespace {

ServerLog* target = nullptr;
QThread* targetThread = nullptr;
QtMessageHandler before = nullptr;
bool writing = false;

}  // namespace

QtMessageLog::QtMessageLog(ServerLog& log) {
  target = &log;
  targetThread = QThread::currentThread();
  previous_ = qInstallMessageHandler(&QtMessageLog::Handle);
  before = previous_;
}

QtMessageLog::~QtMessageLog() {
  qInstallMessageHandler(previous_);
  target = nullptr;
  before = nullptr;
}

void QtMessageLog::Handle(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  // The log belongs to the thread that routes into it, and a line it is writing must not write
  // another.
  if (!target || writing || QThread::currentThread() != targetThread || type == QtDebugMsg) {
    if (before) before(type, context, message);
    return;
  }
  writing = true;
  target->WriteLog(message, type == QtInfoMsg      ? LogLevel::kInfo
                            : type == QtWarningMsg ? LogLevel::kWarning
                                                   : LogLevel::kError);
  writing = false;
}

}  // namespace vosk
