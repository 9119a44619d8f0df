// Program entry of the KT-R3300 clone programmer.
#include "base/TextStore.h"
#include "base/AppPaths.h"
#include "base/FatalStop.h"
#include "base/ui/QtPrompt.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {
bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "ktr3300: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). "
                     "Start it from a desktop session, or set QT_QPA_PLATFORM=offscreen for a test run.\n");
        return 1;
    }
    QApplication app(argc, argv);

    QtPrompt prompt;
    SetAppPrompt(&prompt);
    SetFatalUsesPrompt(true);

    TextStore text;
    text.SetSourceFile(OverlayFileName());
    SetAppText(&text);

    QMainWindow window;
    prompt.SetParent(&window);
    window.setWindowTitle(QString::fromStdString(text.GetText("GI_Sys_AppTitle")));
    window.resize(800, 600);
    window.show();
    int rc = app.exec();

    SetAppText(nullptr);
    SetAppPrompt(nullptr);
    return rc;
}
