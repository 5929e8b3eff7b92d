#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace vosk {

// One running copy per user and machine: a lock file marks the running copy, and a local
// socket lets a second copy ask the first to show its window. Both live in one fixed folder
// per user, whatever the session's environment says, so that copies started from a desktop,
// a terminal or a service manager all find each other.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    kAcquired,     // this copy is the only one; it listens for later copies
    kAnotherRuns,  // the running copy was asked to show its window
    kUnavailable,  // the lock cannot be used here (see ErrorText); nothing was decided
  };

  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  Outcome Acquire();
  QString ErrorText() const { return error_; }

  // The folder of the lock and the socket for the user running the program: created on first
  // use, readable by that user only. Empty (with the reason in *error) when none can be used.
  static QString Folder(QString* error = nullptr);

 signals:
  void RaiseRequested();

 private:
  QString key_;
  QString error_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vosk
