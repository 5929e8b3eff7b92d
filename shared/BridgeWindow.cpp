#include "BridgeWindow.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

namespace vosk {

namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

QIcon PaintedImage(const std::function<void(QPainter& painter)>& paint) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paint(painter);
  }
  return QIcon(pixmap);
}

QIcon AlarmGlyph() {
  return PaintedImage([](QPainter& painter) {
    painter.setBrush(QColor(230, 180, 0));
    painter.drawChord(2, 1, 12, 16, 0, 180 * 16);
    painter.drawRect(2, 8, 12, 4);
    painter.drawEllipse(6, 12, 4, 4);
  });
}

void BuildBridgeControls(QMainWindow& window, BridgeWindowControls& c,
                         const BridgeWindowLook& look) {
  window.setWindowTitle(QString::fromUtf8(look.caption));
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);

  auto* central = new QWidget(&window);
  auto* grid = new QGridLayout(central);
  c.Label1 = Named(new QLabel(QStringLiteral("Tevan酒店管理系统服务器IP: "), central), "Label1");
  c.Edit1 = Named(new QLineEdit(central), "Edit1");
  c.Button1 = Named(new QPushButton(QStringLiteral("连接"), central), "Button1");
  grid->addWidget(c.Label1, 0, 0);
  grid->addWidget(c.Edit1, 0, 1);
  grid->addWidget(c.Button1, 0, 2);

  c.Label2 = Named(new QLabel(look.pathLabel, central), "Label2");
  c.Edit2 = Named(new QLineEdit(central), "Edit2");
  c.Edit2->setEnabled(false);
  grid->addWidget(c.Label2, 1, 0);
  grid->addWidget(c.Edit2, 1, 1, 1, 2);

  c.CheckBox1 =
      Named(new QCheckBox(QStringLiteral("程序启动后自动建立连接"), central), "CheckBox1");
  grid->addWidget(c.CheckBox1, 2, 0, 1, 3);

  auto* interval = new QHBoxLayout;
  c.Label3 = Named(new QLabel(QStringLiteral("每隔"), central), "Label3");
  c.SEdit1 = Named(new QSpinBox(central), "SEdit1");
  c.SEdit1->setRange(2, look.intervalMaximum);
  c.SEdit1->setValue(2);
  c.Label4 = Named(new QLabel(QStringLiteral("分钟自动采集一次数据"), central), "Label4");
  c.SpeedButton1 = Named(new QToolButton(central), "SpeedButton1");
  c.SpeedButton1->setAutoRaise(true);
  // The hint's two lines: the original separates them with a carriage return.
  c.SpeedButton1->setToolTip(
      QStringLiteral("本程序在异常中断连接时会发生声音报警\n请查明中断连接原因后，重新打开本程序"));
  interval->addWidget(c.Label3);
  interval->addWidget(c.SEdit1);
  interval->addWidget(c.Label4);
  interval->addStretch();
  interval->addWidget(c.SpeedButton1);
  grid->addLayout(interval, 3, 0, 1, 3);

  c.Label6 = Named(new QLabel(look.warning, central), "Label6");
  c.Label6->setStyleSheet(QStringLiteral("color: red"));
  if (look.withLabel8) {
    c.Label8 = Named(new QLabel(central), "Label8");
    c.Label8->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(c.Label6, 4, 0, 1, 2);
    grid->addWidget(c.Label8, 4, 2);
  } else {
    grid->addWidget(c.Label6, 4, 0, 1, 3);
  }

  if (look.extra) grid->addWidget(look.extra, 5, 0, 1, 3);

  if (look.withMemo1) {
    c.Memo1 = Named(new QPlainTextEdit(central), "Memo1");
    c.Memo1->setVisible(false);
  }
  window.setCentralWidget(central);

  c.SBar = Named(new QStatusBar(&window), "SBar");
  c.SBar->setSizeGripEnabled(false);
  c.SBarPanel = Named(new QLabel(c.SBar), "SBarPanel0");
  c.SBarPanel->setMinimumWidth(50);
  c.SBar->addWidget(c.SBarPanel, 1);
  window.setStatusBar(c.SBar);

  c.ImageList1 = look.images;
  c.RzTrayIcon1 = Named(new QSystemTrayIcon(&window), "RzTrayIcon1");
  c.RzTrayIcon1->setToolTip(QString::fromUtf8(look.caption));
  c.RzTrayIcon1->setIcon(c.ImageList1[look.trayImage]);
  QObject::connect(c.RzTrayIcon1, &QSystemTrayIcon::activated, &window,
                   [&window](QSystemTrayIcon::ActivationReason reason) {
                     if (reason != QSystemTrayIcon::Trigger) return;
                     window.showNormal();
                     window.raise();
                     window.activateWindow();
                   });

  c.Timer1.setObjectName("Timer1");
  c.Timer1.setInterval(look.passIntervalMs);
  c.Timer2.setObjectName("Timer2");
  c.Timer2.setInterval(look.alarmIntervalMs);
}

namespace {

// A layout and those inside it: a layout inside another keeps the hint it had, though a widget of
// it was given another size since.
void InvalidateLayouts(QLayout* layout) {
  if (!layout) return;
  for (int i = 0; i < layout->count(); ++i) InvalidateLayouts(layout->itemAt(i)->layout());
  layout->invalidate();
}

}  // namespace

void FixAndCentreBridgeWindow(QMainWindow& window) {
  window.adjustSize();
  QSize size = window.sizeHint();
  // The status bar as its panels are now: a panel made wide enough for its text after the bar was
  // laid out would otherwise stand out past the window's edge, its end cut off.
  QStatusBar* bar = window.statusBar();
  InvalidateLayouts(bar->layout());
  size.setWidth(std::max(size.width(), bar->sizeHint().width()));
  window.setFixedSize(size);
  if (QScreen* screen = window.screen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace vosk
