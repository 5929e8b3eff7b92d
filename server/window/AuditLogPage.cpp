#include "AuditLogPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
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

  auto* journalBar = new QHBoxLayout;
  journalBar->addWidget(NamedLabel("Label13", QStringLiteral("夜审步骤 营业日期:"), this));
  P3_JournalDate = new QDateEdit(this);
  P3_JournalDate->setObjectName("P3_JournalDate");
  P3_JournalDate->setDisplayFormat("yyyy-MM-dd");
  P3_JournalDate->setCalendarPopup(true);
  journalBar->addWidget(P3_JournalDate);
  journalBar->addStretch();
  layout->addLayout(journalBar);
  P3_Journal = new QTableWidget(0, kError + 1, this);
  P3_Journal->setObjectName("P3_Journal");
  P3_Journal->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("步骤"),
                                         QStringLiteral("状态"), QStringLiteral("开始"),
                                         QStringLiteral("用时(秒)"), QStringLiteral("行数"),
                                         QStringLiteral("次数"), QStringLiteral("错误信息")});
  P3_Journal->setEditTriggers(QAbstractItemView::NoEditTriggers);
  P3_Journal->setSelectionBehavior(QAbstractItemView::SelectRows);
  P3_Journal->verticalHeader()->setVisible(false);
  P3_Journal->verticalHeader()->setDefaultSectionSize(P3_Journal->fontMetrics().height() + 6);
  P3_Journal->horizontalHeader()->setStretchLastSection(true);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(P3_Journal);

  P3_MemoLog = new QPlainTextEdit(this);
  P3_MemoLog->setObjectName("P3_MemoLog");
  P3_MemoLog->setReadOnly(true);
  P3_MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  P3_MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  P3_MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  split->addWidget(P3_MemoLog);
  // The journal is what the operator looks at after a night: most of the height is its.
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  layout->addWidget(split);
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
  // A step of the running audit started or ended: the grid follows the audit unless an earlier
  // date than the one shown changed.
  connect(&log_, &ServerLog::JournalChanged, this, [this](const QString& ysdate) {
    const QDate day = QDate::fromString(ysdate, Qt::ISODate);
    if (P3_Journal->rowCount() == 0 || day >= P3_JournalDate->date()) ShowJournal(day);
  });
  connect(P3_JournalDate, &QDateEdit::dateChanged, this, [this](QDate day) { ShowJournal(day); });
  connect(Button1, &QPushButton::clicked, this, &AuditLogPage::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &AuditLogPage::Button2Click);
  connect(Button5, &QPushButton::clicked, this, &AuditLogPage::Button5Click);
}

void AuditLogPage::Fill() {
  P3_EdYSDate->setText(helpers_.ReadSysInfo(settings::kYSDatePage));
  ShowJournal();
}

namespace {

// What the grid shows of a journal row: its state in words, a sentence that explains it (the
// database's own error text after it, unchanged), and its colour.
struct RowShown {
  QString state;
  QString note;
  QColor color;  // invalid: the grid's own
};

const QColor kFailedColor(Qt::red);
const QColor kResumedColor(0xb0, 0x5a, 0x00);

RowShown ShownJournalRow(const QString& code, const QString& state, int attempt,
                         const QString& lastStart, const QString& error, bool auditRuns) {
  if (code == QLatin1String("start") && attempt > 1)
    return {QStringLiteral("中断后续审"),
            QStringLiteral("夜审曾经中断：共开始 %1 次，最近一次于 %2 续审")
                .arg(attempt)
                .arg(lastStart),
            kResumedColor};
  if (state == QLatin1String("failed"))
    return {QStringLiteral("失败"), QStringLiteral("本步骤出错，夜审继续进行下一步：") + error,
            kFailedColor};
  if (state == QLatin1String("running")) {
    if (auditRuns) return {QStringLiteral("进行中"), {}, {}};
    return {QStringLiteral("中断"),
            QStringLiteral("夜审在本步骤进行时中断（与数据库的连接中断或程序退出），本步骤的工作"
                           "未保存；程序重新启动后从此步续审"),
            kFailedColor};
  }
  if (state == QLatin1String("done")) {
    if (attempt > 1)
      return {QStringLiteral("中断后续审"),
              QStringLiteral("夜审曾在本步骤进行时中断，续审时本步骤已完整重新执行"),
              kResumedColor};
    return {QStringLiteral("完成"), error, {}};
  }
  return {state, error, {}};
}

}  // namespace

bool AuditLogPage::ShowJournal(std::optional<QDate> day) {
  platform::ResultSet rows;
  try {
    rows = helpers_.Db().Connection().Query(
        "select to_char(ysdate, 'YYYY-MM-DD') as ysdate, seq, code, state, attempt, "
        "to_char(started, 'HH24:MI:SS') as started, to_char(ended, 'HH24:MI:SS') as endedat, "
        "round(extract(epoch from ended - started)::numeric, 1)::text as seconds, "
        "rowschanged::text as rowschanged, coalesce(errortext, '') as errortext "
        "from AuditJournal "
        "where ysdate = coalesce($1::date, (select max(ysdate) from AuditJournal)) "
        "order by seq",
        {day ? std::optional(day->toString(Qt::ISODate)) : std::nullopt},
        helpers_.Db().Timeouts().queryMs);
  } catch (const std::exception& e) {
    // Neither an old database without the journal nor a lost connection stops the page.
    P3_Journal->setRowCount(1);
    for (int column = 0; column <= kError; ++column)
      P3_Journal->setItem(0, column, new QTableWidgetItem);
    P3_Journal->item(0, kError)->setText(QStringLiteral("夜审步骤读取失败：") +
                                         QString::fromUtf8(e.what()));
    return false;
  }
  if (rows.RowCount() > 0) {
    const QSignalBlocker quiet(P3_JournalDate);
    P3_JournalDate->setDate(
        QDate::fromString(QString::fromStdString(rows.Field(0, "ysdate").Text()), Qt::ISODate));
  }
  const bool auditRuns = !auditRunning_ || auditRunning_();
  P3_Journal->setRowCount(rows.RowCount());
  for (int i = 0; i < rows.RowCount(); ++i) {
    auto text = [&](const char* name) {
      return QString::fromStdString(rows.Field(i, name).Text());
    };
    const QString code = text("code");
    const int seq = static_cast<int>(rows.Field(i, "seq").Int());
    const int attempt = static_cast<int>(rows.Field(i, "attempt").Int());
    const RowShown shown = ShownJournalRow(code, text("state"), attempt, text("endedat"),
                                           text("errortext"), auditRuns);
    const QString title = stepTitles_ ? stepTitles_(seq, code) : code;
    // The start row of a resumed audit keeps the first attempt's start: its length says nothing.
    const bool resumedStart = code == QLatin1String("start") && attempt > 1;
    const QString values[] = {code,
                              title,
                              shown.state,
                              text("started"),
                              resumedStart ? QString() : text("seconds"),
                              text("rowschanged"),
                              text("attempt"),
                              shown.note};
    for (int column = 0; column <= kError; ++column) {
      auto* item = new QTableWidgetItem(values[column]);
      if (shown.color.isValid()) item->setForeground(shown.color);
      // A title or a sentence cut by its column is read whole in the tool tip.
      QString tip = column == kTitle ? title : QString();
      if (!shown.note.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + shown.note;
      item->setToolTip(tip);
      P3_Journal->setItem(i, column, item);
    }
  }
  FitJournalColumns();
  return true;
}

void AuditLogPage::FitJournalColumns() {
  // Every column but the last as wide as its widest cell, the step titles whole (the longest of
  // them fits the window's start size); the error sentence takes the rest of the width.
  for (int column : {kCode, kTitle, kState, kStarted, kSeconds, kRows, kAttempt})
    P3_Journal->resizeColumnToContents(column);
}

void AuditLogPage::Button1Click() {
  log_.Clear();
  try {
    log_.Save();
  } catch (const std::exception& e) {
    ShowPageMessage(showMessage_, this,
                    QStringLiteral("日志文件 log.txt 无法保存: ") + QString::fromUtf8(e.what()));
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
