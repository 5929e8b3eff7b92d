#include "SingleInstance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vosk {

namespace {

QString LockPath(const QString& key) {
  // The runtime folder is per user; without one (a service or a bare shell) the temp folder.
  QString dir = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                    ? QString()
                    : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return QDir(dir).filePath(key + ".lock");
}

}  // namespace

// The key is made per user: two operators' copies on one machine do not see each other, as
// separate desktops did not.
SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(key + '-' + QString::number(getuid())) {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      peer->disconnectFromServer();
      emit RaiseRequested();
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
}

bool SingleInstance::Acquire() {
  lock_ = std::make_unique<QLockFile>(LockPath(key_));
  // A lock left by a crashed copy is taken over (its process is gone); age alone never
  // makes the running copy's lock stale.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    QLocalServer::removeServer(key_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(key_);
    return true;
  }
  lock_.reset();
  QLocalSocket socket;
  socket.connectToServer(key_);
  if (socket.waitForConnected(2000)) {
    socket.write("raise");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
  }
  return false;
}

}  // namespace vosk
