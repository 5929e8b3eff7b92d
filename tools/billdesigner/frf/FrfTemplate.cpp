/*
 * Connects the template model to files and to GBK text. ReadFile checks the path, reads all bytes
 * and hands them to Read. SaveFile asks Unwritable first, serializes with Write and only then
 * touches disk, keeping the previous file as a ".bak" copy. The page lookups walk the records in
 * file order.
 */
#include "FrfTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "FrfMessages.h"

namespace frf {

// Counts only Page records, so records [Page, object, Variables, Page] give 2.
int Template::PageCount() const {
  int count = 0;
  for (const Record& record : records)
    if (std::holds_alternative<Page>(record)) ++count;
  return count;
}

// Counts index down at each Page it passes: index 1 over [Page, object, Page] returns the second
// Page, and an index at or past PageCount() gives nullptr.
const Page* Template::PageAt(int index) const {
  if (index < 0) return nullptr;
  for (const Record& record : records) {
    if (const auto* page = std::get_if<Page>(&record)) {
      if (index == 0) return page;
      --index;
    }
  }
  return nullptr;
}

Page* Template::PageAt(int index) {
  // Delegates to the const overload. Casting the const away is sound because this object was
  // reached through a non-const Template.
  return const_cast<Page*>(static_cast<const Template*>(this)->PageAt(index));
}

LoadResult ReadFile(const QString& path) {
  const QFileInfo info(path);
  // Existence and folder are tested apart from opening, so the message names the actual cause
  // rather than a generic open failure.
  if (!info.exists()) return {std::nullopt, Message(messages::kMissing).arg(path)};
  if (info.isDir())
    return {std::nullopt, Message(messages::kUnreadable).arg(path, Message(messages::kIsFolder))};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {std::nullopt, Message(messages::kUnreadable).arg(path, file.errorString())};
  const QByteArray bytes = file.readAll();
  // readAll alone cannot tell a short read from a whole one, so the device error is checked before
  // the bytes go to Read.
  if (file.error() != QFileDevice::NoError)
    return {std::nullopt, Message(messages::kUnreadable).arg(path, file.errorString())};
  return Read(bytes);
}

bool SaveFile(const Template& report, const QString& path, QString* error) {
  // Stores the message only when the caller passed somewhere to put it; every failure path returns
  // false through this.
  const auto fail = [error](QString message) {
    if (error) *error = std::move(message);
    return false;
  };
  // A template the layout cannot hold is refused before anything is written, so neither the target
  // nor the backup is touched.
  if (QString problem = Unwritable(report); !problem.isEmpty()) return fail(problem);
  const QByteArray bytes = Write(report);

  // The new file goes to a temporary file beside the target first; the target is replaced only
  // once it and the backup are written, so a failure anywhere leaves it as it was.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
    return fail(Message(messages::kSaveFailed).arg(path, out.errorString()));

  // The backup copies the target as it is now. It must be committed before out.commit() replaces
  // the target, or the old bytes would be lost. An early return leaves out uncommitted, and
  // QSaveFile then discards its temporary file.
  if (QFileInfo::exists(path)) {
    const QString backupPath = path + QStringLiteral(".bak");
    QFile previous(path);
    if (!previous.open(QIODevice::ReadOnly))
      return fail(Message(messages::kBackupFailed).arg(backupPath, previous.errorString()));
    const QByteArray previousBytes = previous.readAll();
    if (previous.error() != QFileDevice::NoError)
      return fail(Message(messages::kBackupFailed).arg(backupPath, previous.errorString()));
    QSaveFile backup(backupPath);
    if (!backup.open(QIODevice::WriteOnly) || backup.write(previousBytes) != previousBytes.size() ||
        !backup.commit())
      return fail(Message(messages::kBackupFailed).arg(backupPath, backup.errorString()));
  }

  if (!out.commit()) return fail(Message(messages::kSaveFailed).arg(path, out.errorString()));
  return true;
}

QString DecodeText(const QByteArray& gbk) {
  QStringDecoder decoder("GBK");
  return decoder.decode(gbk);
}

QByteArray EncodeText(const QString& text, QString* unencodable) {
  QStringEncoder encoder("GBK");
  const QByteArray bytes = encoder.encode(text);
  // When the caller wants no list, or nothing failed, the whole-text encoding is all that is
  // needed.
  if (!unencodable || !encoder.hasError()) return bytes;
  // Character by character, so that a character outside the BMP is named whole.
  for (qsizetype i = 0; i < text.size();) {
    // A high surrogate followed by another unit is taken as one two-unit character. A lone one at
    // the end is taken alone.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length;
    // A fresh encoder for each character, so that an error flag reflects only this character.
    QStringEncoder one("GBK");
    const QByteArray encoded = one.encode(character);  // converting runs the encoder
    // The contains check keeps each failing character once, in its first order of appearance.
    if (one.hasError() && !unencodable->contains(character)) unencodable->append(character);
  }
  return bytes;
}

}  // namespace frf
