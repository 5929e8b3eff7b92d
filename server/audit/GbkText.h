#pragma once

#include <QString>

namespace vosk {

// The longest start of `text` whose GBK form has at most `bytes` bytes, never ending inside a
// character: the client programs' columns hold GBK texts of a fixed byte width.
QString CutGbk(const QString& text, int bytes);

}  // namespace vosk
