#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "PoliceRegistration.h"
#include "beep/Beeper.h"
#include "db/Database.h"
#include "time/Clock.h"

class QWidget;

namespace vosk {

// Everything the police bridge's window takes from around it, so that tests can run it against
// a database, a folder, clocks, a take-up and dialogs of their choice.
struct PoliceBridgeEnvironment {
  // Left empty, the database server's clock (read once connected).
  platform::Clock* clock = nullptr;
  // Left empty, the computer's clock.
  platform::Clock* localClock = nullptr;
  platform::Beeper* beeper = nullptr;
  // The folder of "LoginPolice.ini" and "VoskLogin.ini".
  QString programDir;
  // The connection text for the address typed into the window. Left empty: the shared login
  // over TCP to that address (SharedLoginConnInfo with the values of programDir).
  std::function<std::string(const QString& address)> connInfoFor;
  // A message box with an OK button; on the terminal when there is no display.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
  // The close confirmation: true when the operator confirmed.
  std::function<bool(QWidget* parent)> confirmClose;
  // Told each new text of the status line. main() says it on the terminal when there is no screen
  // to show the window on, so that a bridge run offscreen still shows what it takes up.
  std::function<void(const QString& text)> statusChanged;
  // The guest take-up on the hotel connection. Left empty: the bridge's own.
  std::function<std::unique_ptr<police::RegistrationSink>(platform::Database& db)> makeTakeUp;
};

}  // namespace vosk
