// Program entry of the KT-R3300 clone programmer.
#include "base/AppPaths.h"
#include "base/FatalStop.h"
#include "base/NotificationHub.h"
#include "base/TextStore.h"
#include "base/ui/QtPrompt.h"
#include "shell/AppController.h"
#include "shell/Preferences.h"
#include "shell/ui/PrimaryScreen.h"
#include "shell/ui/TForm1.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// A set QT_QPA_PLATFORM counts as enough because it picks the platform plugin itself (offscreen
// needs no display); otherwise an X11 or Wayland display must be named before QApplication is
// built.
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
    // Copied after QApplication is built, which takes out the options Qt handles, so args holds
    // what is left.
    std::vector<std::string> args(argv, argv + argc);

    QtPrompt prompt;
    SetAppPrompt(&prompt);
    SetFatalUsesPrompt(true);

    // The globals in their order; each goes in the reverse order at the end,
    // the preferences (written once, lock released) last.
    Preferences preferences(Preferences::kMutexName, Preferences::kUserPath, Preferences::kUserPath,
                            PrimaryScreenSize());
    // Returns before the text store and hub exist; only the preferences object is torn down.
    if (!preferences.IsFirstInstance()) return 0;  // another instance runs: end silently
    TextStore text;
    SetAppText(&text);
    NotificationHub hub;
    NotificationHub* previousHub = SetAppHub(&hub);
    int rc = 0;
    {
        AppController controller(preferences, text, hub);
        TForm1 form(controller, text, preferences);
        prompt.SetParent(&form);
        form.Start(args);
        rc = app.exec();
        prompt.SetParent(nullptr);
    }
    // Puts back whatever hub was registered before, not simply null.
    SetAppHub(previousHub);
    SetAppText(nullptr);
    SetAppPrompt(nullptr);
    return rc;
}
