#include "AuditLogPage.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "SettingsKeys.h"
#include "WindowParts.h"

namespace vosk {

AuditLogPage::AuditLogPage(DbHelpers& helpers, ServerLog& log, ShowMessage showMessage,
                           OpenUrl openUrl, std::function<QString()> hotelName, QWidget* parent)
    : QWidget(parent),
      helpers_(helpers),
      log_(log),
      showMessage_(std::move(showMessage)),
      openUrl_(std::move(openUrl)),
      hotelName_(std::move(hotelName)) {
  setObjectName("AuditLogPage");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Label12 = NamedLabel("Label12", QStringLiteral("当前夜审日:"), this);
  P3_EdYSDate = ReadOnlyEdit("P3_EdYSDate", this);
  Button2 = NamedButton("Button2", QStringLiteral("刷 新"), this);
  top->addWidget(Label12);
  top->addWidget(P3_EdYSDate);
  top->addWidget(Button2);
  top->addStretch();
  layout->addLayout(top);
  P3_MemoLog = new QPlainTextEdit(this);
  P3_MemoLog->setObjectName("P3_MemoLog");
  P3_MemoLog->setReadOnly(true);
  P3_MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  P3_MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  P3_MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(P3_MemoLog);
  auto* buttons = new QHBoxLayout;
  Button1 = NamedButton("Button1", QStringLiteral("清理记录"), this);
  Button5 = NamedButton("Button5", QStringLiteral("错误反馈(Email)"), this);
  Button3 = NamedButton("Button3", QStringLiteral("补救夜审"), this);
  Button3->setVisible(false);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button5);
  buttons->addWidget(Button3);
  layout->addLayout(buttons);

  connect(&log_, &ServerLog::LineAdded, this, [this](const QString& line) {
    // A line appended to an empty memo carries its cursor to the line's end, and the memo
    // scrolls to its cursor when first shown: back at the start, it opens on the lines' times.
    const bool first = P3_MemoLog->document()->isEmpty();
    P3_MemoLog->appendPlainText(line);
    if (first) P3_MemoLog->moveCursor(QTextCursor::Start);
  });
  connect(&log_, &ServerLog::LinesReplaced, this,
          [this] { P3_MemoLog->setPlainText(log_.Lines().join('\n')); });
  connect(Button1, &QPushButton::clicked, this, &AuditLogPage::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &AuditLogPage::Button2Click);
  connect(Button5, &QPushButton::clicked, this, &AuditLogPage::Button5Click);
}

void AuditLogPage::Fill() {
  P3_EdYSDate->setText(helpers_.ReadSysInfo(settings::kYSDatePage));
}

void AuditLogPage::Button1Click() {
  log_.Clear();
  try {
    log_.Save();
  } catch (const std::exception& e) {
    ShowPageMessage(showMessage_, this, QString::fromUtf8(e.what()));
  }
}

void AuditLogPage::Button2Click() {
  try {
    Fill();
  } catch (const std::exception&) {
    // The connection is gone; the program is ending.
  }
}

void AuditLogPage::Button5Click() {
  // A lost connection has been logged by the settings read and the program is ending.
  try {
    if (!openUrl_) return;
    const QString to = helpers_.ReadSysInfo(settings::kSupportMail);
    const QString copyTo = helpers_.ReadSysInfo(settings::kSupportMailCopy);
    const QString hotel = hotelName_ ? hotelName_() : QString();
    openUrl_(MailLink(to, copyTo, hotel + QStringLiteral("夜审错误反馈"),
                      QStringLiteral("请将错误信息粘贴到这里，谢谢")));
  } catch (const std::exception&) {
  }
}

QUrl MailLink(const QString& to, const QString& copyTo, const QString& subject,
              const QString& body) {
  // "@" may stand unencoded in a mailto link, and addresses read better with it.
  auto encoded = [](const QString& value) { return QUrl::toPercentEncoding(value, "@"); };
  const QByteArray link = "mailto:" + encoded(to) + "?cc=" + encoded(copyTo) +
                          "&subject=" + encoded(subject) + "&body=" + encoded(body);
  return QUrl::fromEncoded(link, QUrl::StrictMode);
}

}  // namespace vosk
