#include "MainCloseFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "FakeRandom.h"

using testing_support::FakeRandom;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "shared_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class MainCloseFrmTest : public ::testing::Test {
 protected:
  MainCloseFrmTest() { App(); }

  // Types text into the edit and presses OK.
  void TypeAndConfirm(TMainCloseForm& form, const QString& text) {
    form.Edit1->setText(text);
    form.Button1->click();
  }

  FakeRandom random{0, 0, 7, 3, 0, 5};
};

}  // namespace

TEST_F(MainCloseFrmTest, ShowsTheSystemsTextsAndControls) {
  TMainCloseForm form(nullptr, random);
  EXPECT_EQ(form.windowTitle(), QString("关闭确认"));
  EXPECT_EQ(form.size(), QSize(351, 172));
  EXPECT_EQ(form.font().pixelSize(), 12);
  EXPECT_EQ(
      form.Label2->text(),
      QString("该程序应保持24小时运行状态\n\n如果因为特殊原因需要关闭，请注意及时打开该程序"));
  EXPECT_EQ(form.Label2->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(form.Label1->text(), QString("请输入下面的6位数字验证码："));
  EXPECT_EQ(form.Label3->text(), QString());
  EXPECT_EQ(form.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(form.Button1->text(), QString("确定(&O)"));
  EXPECT_EQ(form.Button2->text(), QString("取消(&C)"));
  EXPECT_EQ(form.RzLEDDisplay1->digitCount(), 6);
  EXPECT_EQ(form.RzLEDDisplay1->size(), QSize(154, 33));
  EXPECT_EQ(form.Bevel1->frameShape(), QFrame::HLine);
  for (const char* name :
       {"Label1", "Label2", "Label3", "Edit1", "RzLEDDisplay1", "Button1", "Button2", "Bevel1"}) {
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  }
}

TEST_F(MainCloseFrmTest, ShowingDrawsSixDigitsAndFocusesTheEdit) {
  TMainCloseForm form(nullptr, random);
  form.show();
  EXPECT_EQ(form.Code(), QString("007305"));
  EXPECT_EQ(random.ranges, std::vector<int>(6, 10));
  EXPECT_EQ(form.focusWidget(), form.Edit1);

  // The display keeps no text and its number drops leading zeros: compare what it shows with
  // a display of the same make showing the code as text, and with one showing the number.
  auto* reference = new QLCDNumber(6, &form);
  reference->setGeometry(form.RzLEDDisplay1->geometry());
  reference->setMode(form.RzLEDDisplay1->mode());
  reference->setSegmentStyle(form.RzLEDDisplay1->segmentStyle());
  const QImage shown = form.RzLEDDisplay1->grab().toImage();
  reference->display(QString("007305"));
  EXPECT_EQ(shown, reference->grab().toImage());
  reference->display(7305);
  EXPECT_NE(shown, reference->grab().toImage());
}

TEST_F(MainCloseFrmTest, OnlyTheExactCodeCloses) {
  TMainCloseForm form(nullptr, random);
  form.show();
  for (const QString typed : {"7305", "007305 ", " 007305", "0073050", "", "００７３０５"}) {
    TypeAndConfirm(form, typed);
    EXPECT_TRUE(form.isVisible()) << typed.toStdString();
    EXPECT_EQ(form.Label3->text(), QString("验证码输入不正确"));
    EXPECT_EQ(form.Edit1->text(), typed);
    EXPECT_EQ(form.Code(), QString("007305"));
  }
  TypeAndConfirm(form, "007305");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(MainCloseFrmTest, CancelAndTheCloseBoxKeepTheProgramRunning) {
  TMainCloseForm form(nullptr, random);
  random.Queue({1, 2, 3, 4, 5, 6});
  form.show();
  form.Edit1->setText("007305");
  form.Button2->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);

  form.show();
  form.Edit1->setText(form.Code());
  form.close();
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(MainCloseFrmTest, EveryShowingDrawsANewCode) {
  TMainCloseForm form(nullptr, random);
  random.Queue({9, 8, 7, 6, 5, 4});
  form.show();
  TypeAndConfirm(form, "123456");
  form.Button2->click();
  form.show();
  EXPECT_EQ(form.Code(), QString("987654"));
  TypeAndConfirm(form, "007305");
  EXPECT_TRUE(form.isVisible());
  TypeAndConfirm(form, "987654");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(random.Remaining(), 0u);
}

TEST_F(MainCloseFrmTest, ModalShowingReturnsTheOperatorsAnswer) {
  for (bool rightCode : {true, false}) {
    FakeRandom draws{1, 2, 3, 4, 5, 6};
    TMainCloseForm form(nullptr, draws);
    QTimer::singleShot(0, &form, [&] {
      TypeAndConfirm(form, rightCode ? form.Code() : QString("12345"));
      if (!rightCode) form.close();
    });
    EXPECT_EQ(form.exec(), rightCode ? QDialog::Accepted : QDialog::Rejected);
  }
}
