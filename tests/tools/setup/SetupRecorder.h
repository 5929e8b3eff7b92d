#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

#include "SetupEnvironment.h"
#include "policebridge/takeup/QStringPrinter.h"

namespace setup_testing {

// Records what the window opens, starts and asks, and answers its folder pickers.
struct SetupRecorder {
  std::vector<QUrl> urls;
  QStringList files;
  std::vector<std::pair<QString, QStringList>> started;
  std::vector<std::pair<QString, QString>> pickers;  // title, start folder
  std::optional<QString> pickerAnswer;

  // A window environment on the medium whose services record here; no computer name.
  setup::SetupEnvironment Environment(const QString& mediumFolder) {
    setup::SetupEnvironment env;
    env.mediumFolder = mediumFolder;
    env.install.mediumFolder = mediumFolder;
    env.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    env.openFile = [this](const QString& path) { files.push_back(path); };
    env.startDetached = [this](const QString& program, const QStringList& arguments) {
      started.emplace_back(program, arguments);
      return true;
    };
    env.install.startDetached = env.startDetached;
    env.pickFolder = [this](QWidget*, const QString& title, const QString& start) {
      pickers.emplace_back(title, start);
      return pickerAnswer;
    };
    return env;
  }
};

}  // namespace setup_testing
