/*
 * Finds numbered ".exe" packages in the update share newer than the last applied one, checks that
 * neither the share nor a package could have been planted by another user, and copies a package
 * into a local folder. NewerPackages uses WholeNumber to read each name, and CopyPackage uses
 * Refusal once on the path and again on the opened file. The two Distrust text functions turn any
 * refusal into its log line and window line.
 */
#include "UpdatePackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "UpdateIni.h"

namespace vosk {

namespace {

const QLatin1String kPackageSuffix(".exe");

// Decodes the strerror message with the local 8-bit codec, so errno must be read before any other
// call can change it.
QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Why a package with these file attributes is not run, or nullopt when it may be.
std::optional<Distrust> Refusal(const struct stat& st, uid_t trusted) {
  // Every check reads the same mode, so the order picks the reason: a link is reported as a link
  // before it is reported as not regular. Writable by group or others: a package with mode 0664
  // has S_IWGRP set and gives kWritableByOthers. Uid 0 is root.
  if (S_ISLNK(st.st_mode)) return Distrust::kSymbolicLink;
  if (!S_ISREG(st.st_mode)) return Distrust::kNotRegular;
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return Distrust::kWritableByOthers;
  if (st.st_uid != 0 && st.st_uid != trusted) return Distrust::kForeignOwner;
  return std::nullopt;
}

// The reason stays empty; Failed below leaves refusal at its kNotRegular default, so callers must
// read the field that matches the outcome.
PackageCopy Refused(Distrust why) {
  return {PackageCopy::kRefused, {}, {}, why};
}
PackageCopy Failed(const QString& reason) {
  return {PackageCopy::kFailed, {}, reason};
}

}  // namespace

namespace {

struct DistrustTexts {
  Distrust why;
  const char* log;
  const char* window;
};
constexpr DistrustTexts kDistrustTexts[] = {
    {Distrust::kSymbolicLink, "it is a symbolic link", "它是符号链接"},
    {Distrust::kNotRegular, "it is not a regular file", "它不是普通文件"},
    {Distrust::kWritableByOthers, "others than its owner may write it",
     "所有者以外的用户可以改写它"},
    {Distrust::kForeignOwner, "its owner is neither root nor the user the updater runs as",
     "它的所有者既不是 root 也不是运行本程序的用户"},
    {Distrust::kOpenShare, "everyone may write into it and it has no sticky bit",
     "所有用户都可以写入该目录"},
};

// Linear search over five entries; a Distrust value missing from the table falls back to the
// kNotRegular texts.
const DistrustTexts& TextsOf(Distrust why) {
  for (const DistrustTexts& texts : kDistrustTexts)
    if (texts.why == why) return texts;
  return kDistrustTexts[1];
}

}  // namespace

QString DistrustLogText(Distrust why) {
  return QString::fromUtf8(TextsOf(why).log);
}

QString DistrustWindowText(Distrust why) {
  return QString::fromUtf8(TextsOf(why).window);
}

std::optional<Distrust> ShareDistrust(const QString& share) {
  struct stat st {};
  const QString folder = share.isEmpty() ? QStringLiteral(".") : share;
  // A share that cannot be read by stat, or that is not a directory, is not distrusted here,
  // because it yields no packages anyway.
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  // Mode 0777 gives kOpenShare, while 1777 passes because the sticky bit keeps users from
  // replacing each other's files.
  if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) return Distrust::kOpenShare;
  return std::nullopt;
}

std::optional<qint64> WholeNumber(const QString& text) {
  qsizetype digits = 0;
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) digits = 1;
  // Rejects "" and a lone sign; any character other than a digit after the sign, such as "2024a",
  // also gives nullopt.
  if (digits == text.size()) return std::nullopt;
  for (qsizetype i = digits; i < text.size(); ++i)
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qint64 number = text.toLongLong(&ok, 10);
  // toLongLong fails on a value beyond 64 bits, so an overflowing name is rejected rather than cut
  // short.
  if (!ok) return std::nullopt;
  return number;
}

std::vector<UpdatePackage> NewerPackages(const QString& share, qint64 last,
                                         const std::function<void(const QString& line)>& log) {
  // Any ".exe" entry counts, whatever its kind: what is not a plain file is refused at the copy,
  // with its line in the log.
  const QDir folder(share.isEmpty() ? QStringLiteral(".") : share);
  const QStringList names =
      folder.entryList({QStringLiteral("*") + kPackageSuffix},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  std::vector<UpdatePackage> packages;
  for (const QString& name : names) {
    UpdatePackage package;
    package.fileName = name;
    package.numberText = name.chopped(kPackageSuffix.size());
    const auto number = WholeNumber(package.numberText);
    if (!number) {
      log(QStringLiteral("passed over \"%1\": \"%2\" is not a whole number")
              .arg(name, package.numberText));
      continue;
    }
    if (*number <= last) continue;
    package.number = *number;
    package.path = FileInFolder(share, name);
    packages.push_back(package);
  }
  std::sort(packages.begin(), packages.end(), [](const UpdatePackage& a, const UpdatePackage& b) {
    // Equal numbers are ordered by name, so "007.exe" comes before "7.exe" and the order stays the
    // same from run to run.
    return a.number != b.number ? a.number < b.number : a.fileName < b.fileName;
  });
  return packages;
}

PackageCopy CopyPackage(const UpdatePackage& package, const QString& folder,
                        const PackageTrust& trust) {
  const QByteArray source = QFile::encodeName(package.path);
  struct stat st {};
  // lstat does not follow a link, so a link in the share is seen as one and refused.
  if (::lstat(source.constData(), &st) != 0) return Failed(SystemError(errno));
  if (auto why = Refusal(st, trust.userId)) return Refused(*why);
  if (trust.betweenChecks) trust.betweenChecks(package.path);
  // Opened without following a link and looked at again through the open file: the share may
  // change between the look and the open.
  const int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return error == ELOOP ? Refused(Distrust::kSymbolicLink) : Failed(SystemError(error));
  }
  QFile in;
  if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Failed(in.errorString());
  }
  if (::fstat(fd, &st) != 0) return Failed(SystemError(errno));
  if (auto why = Refusal(st, trust.userId)) return Refused(*why);

  const QString target = FileInFolder(folder, package.fileName);
  // The temporary file is created beside the target, so the rename below stays inside one folder
  // and the target holds either the old file or the whole copy.
  QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
  if (!out.open()) return Failed(out.errorString());
  char buffer[64 * 1024];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) return Failed(in.errorString());
    if (n == 0) break;
    if (out.write(buffer, n) != n) return Failed(out.errorString());
  }
  if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return Failed(out.errorString());
  out.close();
  if (out.error() != QFileDevice::NoError) return Failed(out.errorString());
  if (std::rename(QFile::encodeName(out.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    return Failed(SystemError(errno));
  // Until here, every early return deletes the temporary file; once it is renamed, it must stay.
  out.setAutoRemove(false);
  return {PackageCopy::kCopied, target, {}};
}

}  // namespace vosk
