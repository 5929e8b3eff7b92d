#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace vosk {

QTranslator* LoadQtTranslations(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    std::fprintf(stderr,
                 "%s: Qt's Chinese translations (qtbase_zh_CN.qm) cannot be loaded from %s; "
                 "install qt6-translations-l10n\n",
                 QCoreApplication::applicationName().toUtf8().constData(),
                 folder.toUtf8().constData());
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace vosk
