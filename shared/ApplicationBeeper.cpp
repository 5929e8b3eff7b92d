#include "ApplicationBeeper.h"

#include <QApplication>

namespace vosk {

void ApplicationBeeper::Beep(int, int) {
  QApplication::beep();
}

}  // namespace vosk
