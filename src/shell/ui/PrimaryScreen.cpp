#include "shell/ui/PrimaryScreen.h"

#include <QGuiApplication>
#include <QScreen>

ScreenSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect whole = screen->geometry();  // the whole display, not the work area
    return {whole.width(), whole.height()};
}
