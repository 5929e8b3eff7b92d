#include "UpdaterMainForm.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "UpdateIni.h"
#include "UpdatePackage.h"

namespace vosk {

TUpdaterMainForm::TUpdaterMainForm(UpdaterEnvironment env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
  BuildWindow();
  Timer1 = env_.makeTimer(1'000, [this] { Timer1Timer(); });
  Timer2 = env_.makeTimer(10'000, [this] { Timer2Timer(); });
  Timer3 = env_.makeTimer(1'000, [this] { Timer3Timer(); });
}

TUpdaterMainForm::~TUpdaterMainForm() = default;

void TUpdaterMainForm::BuildWindow() {
  setObjectName(QStringLiteral("UpdaterMainForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // A tool window on top of the others, with a title but no border buttons.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  // Qt lets no tool window end the program when it closes; this one is the program.
  setAttribute(Qt::WA_QuitOnClose, true);
  setFixedSize(kClientWidth, kClientHeight);

  Label1 = new QLabel(QString::fromUtf8("正在检查更新文件..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // A refusal names a share or a package and why: it wraps onto the whole room above the bar
  // rather than being cut at the window's edge.
  Label1->setWordWrap(true);
  Label1->setGeometry(kLabelSide, kLabelTop, kClientWidth - 2 * kLabelSide, kLabelHeight);

  PB1 = new QProgressBar(this);
  PB1->setObjectName(QStringLiteral("PB1"));
  PB1->setRange(0, kBarMax);
  PB1->setValue(0);
  PB1->setTextVisible(false);
  PB1->setGeometry(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TUpdaterMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TUpdaterMainForm::FormShow() {
  Timer1->Start();
  Timer2->Start();
}

void TUpdaterMainForm::StepBar() {
  PB1->setValue(std::min(PB1->value() + 1, PB1->maximum()));
}

void TUpdaterMainForm::Timer1Timer() {
  StepBar();
  if (PB1->value() >= kBarFilled) Timer1->Stop();
}

void TUpdaterMainForm::Timer2Timer() {
  Timer2->Stop();
  ApplyNextPackage();
  Timer3->Start();
}

void TUpdaterMainForm::ApplyNextPackage() {
  UpdateIni ini(env_.programDir);
  const QString lastText = ini.LastUpdate();
  const auto last = WholeNumber(lastText);
  if (!last) {
    env_.log(QStringLiteral("lastupdate \"%1\" in \"%2\" is not a whole number")
                 .arg(lastText, ini.Path()));
    env_.showMessage(this, QCoreApplication::applicationName(),
                     QStringLiteral("%1 中的 lastupdate 不是整数：'%2'")
                         .arg(QString::fromLatin1(UpdateIni::kFileName), lastText));
    return;
  }
  const QString share = ini.UpdatePath();
  if (const auto why = ShareDistrust(share)) {
    ShowRefusal(share, QStringLiteral("更新目录 %1").arg(share), *why);
    return;
  }
  for (const UpdatePackage& package : NewerPackages(share, *last, env_.log)) {
    ShowText(QString::fromUtf8("正在复制更新文件包..."));
    Label1->setToolTip(QString());
    refusalShown_ = false;
    const PackageCopy copy = CopyPackage(package, env_.programDir, env_.trust);
    if (copy.outcome == PackageCopy::kRefused) {
      ShowRefusal(package.path, QStringLiteral("更新文件包 %1").arg(package.fileName),
                  copy.refusal);
      continue;  // the next higher number
    }
    if (copy.outcome == PackageCopy::kFailed) {
      env_.log(QStringLiteral("could not copy \"%1\": %2").arg(package.path, copy.reason));
      return;  // lastupdate stays: the next run tries again
    }
    localCopy_ = copy.localPath;
    ShowText(QString::fromUtf8("正在更新文件..."));
    if (!env_.startDetached(localCopy_, env_.programDir)) {
      env_.log(QStringLiteral("could not start \"%1\"").arg(localCopy_));
      return;  // its copy is deleted at the finish; lastupdate stays
    }
    if (PB1->value() < kBarFilled) PB1->setValue(kBarFilled);
    Timer1->Stop();
    if (!ini.SetLastUpdate(package.numberText))
      env_.log(QStringLiteral("could not write lastupdate=%1 into \"%2\"")
                   .arg(package.numberText, ini.Path()));
    return;  // one package a run
  }
}

void TUpdaterMainForm::ShowRefusal(const QString& path, const QString& shownName, Distrust why) {
  env_.log(QStringLiteral("refused \"%1\": %2").arg(path, DistrustLogText(why)));
  const QString text = QStringLiteral("已拒绝%1：%2").arg(shownName, DistrustWindowText(why));
  ShowText(text);
  // Whole, with the full path, however long the path is.
  Label1->setToolTip(text.contains(path) ? text : text + QLatin1Char('\n') + path);
  refusalShown_ = true;
}

void TUpdaterMainForm::ShowText(const QString& text) {
  Label1->setText(text);
  const int lines = std::max(kLabelHeight, Label1->heightForWidth(Label1->width()));
  Label1->resize(Label1->width(), lines);
  const int height = kClientHeight - kLabelHeight + lines;
  setFixedSize(kClientWidth, height);
  PB1->move(0, height - kBarHeight);
}

void TUpdaterMainForm::Timer3Timer() {
  StepBar();
  if (PB1->value() > kBarDone) {
    // A refusal stays in sight until the window closes: the administrator must act on it.
    if (!refusalShown_) ShowText(QString::fromUtf8("更新完成,正在退出更新程序..."));
    // A copy still in use stays; the next run replaces it.
    if (!localCopy_.isEmpty()) QFile::remove(localCopy_);
  }
  if (PB1->value() >= kBarClose) {
    Timer3->Stop();
    close();
  }
}

}  // namespace vosk
