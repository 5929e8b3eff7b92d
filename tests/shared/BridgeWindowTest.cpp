// What tells the two bridges' windows apart, on one frame: the folder's label, the warning (the
// police window's has Label8 beside it), the range of minutes, the hidden trace buffer.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "MainPhoneForm.h"
#include "MainPoliceForm.h"

using namespace vosk;

namespace {

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QMainWindow>(const QString& programDir)> make;
  const char* pathLabel;
  const char* warning;
  int maximumMinutes;
  bool label8;
  bool memo1;
  int warningColumns;  // the columns Label6 spans
};

TEST(BridgeWindowTest, EachBridgeShowsItsOwnTextsRangesAndControls) {
  const WindowCase cases[] = {
      {"phone",
       [](const QString& dir) {
         PhoneBridgeEnvironment env;
         env.programDir = dir;
         return std::make_unique<TMainPhoneForm>(env);
       },
       "计费软件接口路径: ",
       "该程序必须保证24小时运行，并且网络无中断情况，\n否则将可能造成话费漏计算", 10, false, true,
       3},
      {"police",
       [](const QString& dir) {
         PoliceBridgeEnvironment env;
         env.programDir = dir;
         return std::make_unique<TMainPoliceForm>(env);
       },
       "公安户籍软件路径: ", "该程序必须保证24小时运行，并且网络无中断情况", 20, true, false, 2},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> window = c.make(dir.path());
    auto* label2 = window->findChild<QLabel*>("Label2");
    auto* label6 = window->findChild<QLabel*>("Label6");
    auto* sedit1 = window->findChild<QSpinBox*>("SEdit1");
    ASSERT_TRUE(label2 && label6 && sedit1);
    EXPECT_EQ(label2->text(), QString::fromUtf8(c.pathLabel));
    EXPECT_EQ(label6->text(), QString::fromUtf8(c.warning));
    EXPECT_EQ(label6->styleSheet(), "color: red");
    EXPECT_EQ(sedit1->minimum(), 2);
    EXPECT_EQ(sedit1->maximum(), c.maximumMinutes);
    EXPECT_EQ(window->findChild<QLabel*>("Label8") != nullptr, c.label8);
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("Memo1") != nullptr, c.memo1);

    auto* grid = qobject_cast<QGridLayout*>(window->centralWidget()->layout());
    ASSERT_NE(grid, nullptr);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label6), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(columns, c.warningColumns);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
  }
}

}  // namespace
