#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace billdesigner {

enum class SaveAnswer { Save, Discard, Cancel };

// Everything the bill designer asks of the desktop, so that tests answer instead of a person and
// nothing waits on a box nobody can see.
struct BillDesignerServices {
  // The open-file and save-file pickers: the chosen file's full name, nullopt when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& filter)> openFileName;
  std::function<std::optional<QString>(QWidget* parent, const QString& filter)> saveFileName;
  // A message box with an OK button.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
  // The font picker; nullopt when cancelled.
  std::function<std::optional<QFont>(QWidget* parent, const QFont& initial)> chooseFont;
  // A small box with a multi-line edit holding `text`; the edited text, nullopt when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& text)> editText;
  // Asked when the designer closes with changes that are not saved.
  std::function<SaveAnswer(QWidget* parent)> askSaveChanges;
  // Shows the designer and returns when it is closed.
  std::function<void(QDialog& designer)> runModal;
};

// The desktop's own dialogs.
BillDesignerServices DesktopServices();

}  // namespace billdesigner
