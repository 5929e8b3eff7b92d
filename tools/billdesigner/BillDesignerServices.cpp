/*
 * Builds the desktop's versions of the bill designer services from Qt's standard dialogs. Each
 * picker turns Qt's own sign of a cancel into nullopt: an empty file name, a false ok flag or a
 * rejected dialog. The save-changes question turns the pressed button into a SaveAnswer, and any
 * other answer counts as Cancel. runModal blocks in exec until the designer closes.
 */
#include "BillDesignerServices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "DesktopMessage.h"

namespace billdesigner {

namespace {

// Qt's file dialogs return an empty name when the user cancels, so an empty name is read as no
// choice.
std::optional<QString> Chosen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name;
}

// The box lives on the stack; the edit, buttons and layout are its children and go with it, so the
// text is read before returning.
std::optional<QString> EditTextBox(QWidget* parent, const QString& text) {
  QDialog box(parent);
  box.setWindowTitle(QStringLiteral("编辑文本"));
  auto* edit = new QPlainTextEdit(text, &box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  box.resize(360, 240);
  // Closing the box or pressing Cancel both reject it, and both give nullopt.
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return edit->toPlainText();
}

}  // namespace

BillDesignerServices DesktopServices() {
  BillDesignerServices services;
  services.openFileName = [](QWidget* parent, const QString& filter) {
    return Chosen(QFileDialog::getOpenFileName(parent, QString(), QString(), filter));
  };
  services.saveFileName = [](QWidget* parent, const QString& filter) {
    return Chosen(QFileDialog::getSaveFileName(parent, QString(), QString(), filter));
  };
  services.showMessage = vosk::DesktopMessage();
  services.chooseFont = [](QWidget* parent, const QFont& initial) -> std::optional<QFont> {
    bool ok = false;
    // ok stays false when the font dialog is cancelled, and that is the only case that gives
    // nullopt.
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok) return std::nullopt;
    return font;
  };
  services.editText = EditTextBox;
  services.askSaveChanges = [](QWidget* parent) {
    switch (QMessageBox::question(parent, QStringLiteral("帐单设计工具"),
                                  QStringLiteral("帐单已修改，是否保存？"),
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)) {
      case QMessageBox::Save:
        return SaveAnswer::Save;
      case QMessageBox::Discard:
        return SaveAnswer::Discard;
      // Cancel, and any other result such as closing the box, is treated as Cancel, which keeps
      // the designer open.
      default:
        return SaveAnswer::Cancel;
    }
  };
  services.runModal = [](QDialog& designer) { designer.exec(); };
  return services;
}

}  // namespace billdesigner
