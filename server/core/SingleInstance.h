#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace vosk {

// One running copy per user and machine: a lock file marks the running copy, and a local
// socket lets a second copy ask the first to show its window.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this copy is the only one; it then listens for later copies. Otherwise the
  // running copy is asked to show its window and false is returned.
  bool Acquire();

 signals:
  void RaiseRequested();

 private:
  QString key_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vosk
