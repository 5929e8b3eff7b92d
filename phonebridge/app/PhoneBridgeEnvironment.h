#pragma once

#include <QString>
#include <functional>
#include <string>

#include "beep/Beeper.h"
#include "db/Database.h"
#include "time/Clock.h"

class QWidget;

namespace vosk {

// Everything the phone bridge's window takes from around it, so that tests can run it against a
// database, a folder, a clock and dialogs of their choice.
struct PhoneBridgeEnvironment {
  // Left empty, the database server's clock (read once connected).
  platform::Clock* clock = nullptr;
  platform::Beeper* beeper = nullptr;
  // The folder of "LoginPhone.ini" and "VoskLogin.ini".
  QString programDir;
  // The connection text for the address typed into the window. Left empty: the shared login
  // over TCP to that address (SharedLoginConnInfo with the values of programDir).
  std::function<std::string(const QString& address)> connInfoFor;
  // A message box with an OK button; on the terminal when there is no display.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
  // The close confirmation: true when the operator confirmed.
  std::function<bool(QWidget* parent)> confirmClose;
  // Runs once the connection and its settings are read, before the passes are armed: reads the
  // hotel's rate tables. An error ends the connect as any other error after the connection does.
  std::function<void(platform::Database& db)> onConnected;
  // One collection pass, at every tick of Timer1.
  std::function<void()> pass;
};

}  // namespace vosk
