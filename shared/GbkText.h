#pragma once

#include <QString>

namespace vosk {

// The hotel's text columns are sized in GBK bytes, as the client programs write them. The
// longest start of `text` whose GBK form takes at most `bytes` bytes; a character is kept whole
// or left out, never cut in half.
QString CutGbk(const QString& text, qsizetype bytes);

}  // namespace vosk
