#include "DesktopMessage.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "ServiceMode.h"

namespace vosk {

MessageFunction DesktopMessage() {
  const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
  return [headless](QWidget* parent, const QString& title, const QString& text) {
    if (service::Active())
      service::Say(service::Priority::kError, title + QStringLiteral(": ") + text);
    else if (headless)
      std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    else
      QMessageBox::information(parent, title, text);
  };
}

}  // namespace vosk
