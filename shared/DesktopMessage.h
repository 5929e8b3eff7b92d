#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vosk {

// A message box with an OK button. Without a screen (offscreen) nobody can answer one: the
// message is said on the terminal instead, as "title: text".
using MessageFunction =
    std::function<void(QWidget* parent, const QString& title, const QString& text)>;
MessageFunction DesktopMessage();

}  // namespace vosk
