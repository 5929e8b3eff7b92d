#include "QtTranslations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

// Qt's own buttons, as a message box, the file picker and the unsaved-changes question show them.
QStringList ButtonTexts() {
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                       QDialogButtonBox::Discard | QDialogButtonBox::Open);
  QStringList texts;
  for (QDialogButtonBox::StandardButton which :
       {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Save,
        QDialogButtonBox::Discard, QDialogButtonBox::Open})
    texts << box.button(which)->text().remove(QLatin1Char('&'));
  return texts;
}

TEST(QtTranslationsTest, QtsOwnButtonsAreChineseOnceLoaded) {
  EXPECT_EQ(ButtonTexts(), QStringList({"OK", "Cancel", "Save", "Discard", "Open"}));
  QTranslator* translator = vosk::LoadQtTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
  const QStringList chinese = ButtonTexts();
  QCoreApplication::removeTranslator(translator);
  delete translator;
  EXPECT_EQ(chinese, QStringList({"确定", "取消", "保存", "丢弃", "打开"}));
}

}  // namespace
