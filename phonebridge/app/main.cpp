// PhoneBridge: posts the calls of the hotel's call-accounting program to the guests' stays.
#include <QApplication>

#include "ApplicationBeeper.h"
#include "DesktopMessage.h"
#include "MainCloseFrm.h"
#include "MainPhoneForm.h"
#include "random/Random.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vosk::TMainPhoneForm::kCaption));

  platform::SystemRandom random;
  vosk::ApplicationBeeper beeper;

  vosk::PhoneBridgeEnvironment env;
  // No clock: the bridge takes its time from the database server.
  env.beeper = &beeper;
  env.programDir = QCoreApplication::applicationDirPath();
  env.showMessage = vosk::DesktopMessage();
  env.confirmClose = [&random](QWidget* parent) {
    TMainCloseForm dialog(parent, random);
    return dialog.exec() == QDialog::Accepted;
  };

  vosk::TMainPhoneForm form(env);
  form.show();
  return app.exec();
}
