#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

#include "FakeClock.h"
#include "FakeRandom.h"
#include "MainServerForm.h"
#include "TestDatabase.h"

namespace testing_support {

// Runs the server window against a test database and records what it asks of the desktop.
class ServerWindowTest : public ::testing::Test {
 protected:
  testing_support::TestDatabase tdb;
  testing_support::FakeClock clock{platform::DateTime(2024, 5, 1, 9, 30, 15)};
  testing_support::FakeSleeper sleeper{&clock};
  testing_support::FakeRandom random;
  QTemporaryDir dir;
  QStringList messages;
  int quits = 0;
  QList<int> exitStatuses;
  QStringList terminal;
  // The log lines as the system journal is told them, each with its level.
  QList<std::pair<QString, vosk::LogLevel>> journal;
  int loginSetups = 0;
  bool answerClose = false;
  int closeDialogs = 0;
  std::optional<QString> typed;
  QList<QUrl> opened;

  vosk::ServerEnvironment Env() {
    vosk::ServerEnvironment env;
    env.clock = &clock;
    env.sleeper = &sleeper;
    env.random = &random;
    env.programDir = dir.path();
    env.conninfo = tdb.ConnInfo();
    env.locale = QLocale(QLocale::Swedish, QLocale::Sweden);  // writes yyyy-MM-dd HH:mm:ss
    env.instanceKey = "VoskServerTest-" + QUuid::createUuid().toString(QUuid::Id128);
    env.udpPort = 0;
    env.showMessage = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    env.confirmClose = [this](QWidget*) {
      ++closeDialogs;
      return answerClose;
    };
    env.setUpSharedLogin = [this](platform::Database&) { ++loginSetups; };
    env.quit = [this](int status) {
      ++quits;
      exitStatuses << status;
    };
    env.notifyTerminal = [this](const QString& text) { terminal << text; };
    env.logLine = [this](const QString& line, vosk::LogLevel level) {
      journal.append({line, level});
    };
    env.askText = [this](QWidget*, const QString&, const QString&, bool) { return typed; };
    env.openUrl = [this](const QUrl& url) { opened << url; };
    return env;
  }

  void Seed(const std::string& sql) { tdb.Admin().Exec(sql); }
  long long Count(const std::string& sql) { return tdb.Admin().Query(sql).Field(0, 0).Int(); }
};

}  // namespace testing_support
