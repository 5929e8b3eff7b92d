#pragma once

#include <QString>

namespace vosk {

// Replaces every occurrence of find (case-sensitive), scanning left to right; a replacement is
// never scanned again. An empty search text leaves the text as it is. The server's jobs and
// both bridges use this one.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);

}  // namespace vosk
