#include "StatusLines.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>

namespace setup {

namespace {

QTextCharFormat TitleFormat(int style) {
  QTextCharFormat format;
  if (style == 1) {
    format.setFontPointSize(11);
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(0x1f, 0x3a, 0x6e));
  } else {
    format.setFontPointSize(9);
    format.setFontWeight(QFont::Normal);
    format.setForeground(QColor(0x20, 0x20, 0x20));
  }
  return format;
}

}  // namespace

void AddTitleLine(QTextEdit* area, const QString& text, int style) {
  QTextDocument* document = area->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // A document starts with one empty block, which takes the first line (even an empty one).
  static constexpr const char* kHasLines = "setupHasLines";
  if (document->property(kHasLines).toBool())
    cursor.insertBlock(QTextBlockFormat(), TitleFormat(style));
  else
    cursor.setBlockCharFormat(TitleFormat(style));
  document->setProperty(kHasLines, true);
  cursor.insertText(text, TitleFormat(style));
}

void AddStatusLine(QTextEdit* area, const QString& text) {
  AddTitleLine(area, text, 2);
  area->moveCursor(QTextCursor::End);
}

QString JoinPath(const QString& folder, const QString& name) {
  QString base = folder;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1Char('/') + name;
}

}  // namespace setup
