// PhoneBridge: posts the calls of the hotel's call-accounting program to the guests' stays.
#include <QApplication>

#include "ApplicationBeeper.h"
#include "DesktopMessage.h"
#include "MainCloseFrm.h"
#include "MainPhoneForm.h"
#include "PhoneBridgePass.h"
#include "QtTranslations.h"
#include "random/Random.h"
#include "time/Clock.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vosk::TMainPhoneForm::kCaption));
  vosk::LoadQtTranslations(app);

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

  // The pass needs the window and the window calls the pass: the rate tables are read through
  // the pass once the window exists.
  platform::SystemClock localClock;
  std::unique_ptr<vosk::PhoneBridgePass> pass;
  env.onConnected = [&pass](platform::Database& db) { pass->LoadRates(db); };
  env.pass = [&pass] { pass->Run(); };
  vosk::TMainPhoneForm form(env);
  pass = std::make_unique<vosk::PhoneBridgePass>(form, localClock);
  form.show();
  return app.exec();
}
