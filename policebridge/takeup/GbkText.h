#pragma once

#include <QString>

namespace vosk::police {

// The hotel's text columns are sized in GBK bytes. The longest start of `text` whose GBK form takes
// at most maxBytes bytes; a character is kept whole or left out, never cut in half.
QString LeftGbkBytes(const QString& text, qsizetype maxBytes);

}  // namespace vosk::police
