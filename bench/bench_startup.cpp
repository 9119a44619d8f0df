// Start-up of the program, offscreen: the globals (preferences, text store
// with the shipped overlay read afresh, hub, controller), the main window
// built from the definitions with the model's initial image, then the
// memory channel sheet of the first bank opened and painted once.
// In process (QApplication made once for the run) and as a whole process:
// this program started again as a child that does the same from main() on
// (loading, QApplication, the window, the painted sheet) and exits.
#include "base/NotificationHub.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "definitions/ui/SheetPage.h"
#include "shell/AppController.h"
#include "shell/Preferences.h"
#include "shell/ui/TForm1.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

namespace {

// The program's start-up sequence once; false when the sheet did not open.
bool StartOnce(ModelType model) {
    const char* family = IsLmrModel(model) ? "Lmr" : "Pmr";
    const std::string memorySheet = std::string("[St_ChBank]GI_Sheet_Mch_") + family + ",Bank 16,0,0";
    Preferences prefs("ktr3300 startup bench", Preferences::kUserPath, Preferences::kUserPath, {1280, 1024});
    prefs.modelType = static_cast<uint8_t>(model);
    TextStore text;
    TextStore* oldText = SetAppText(&text);
    NotificationHub hub;
    NotificationHub* oldHub = SetAppHub(&hub);
    bool opened = false;
    {
        AppController controller(prefs, text, hub);
        TForm1 form(controller, text, prefs);
        form.Start({"ktr3300"});
        form.OpenSheet(memorySheet);
        QImage frame(form.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        form.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.bits());
        opened = form.CurrentSheet() != nullptr;
    }
    SetAppHub(oldHub);
    SetAppText(oldText);
    return opened;
}

void BM_ProcessStartToMemorySheetPainted(benchmark::State& state) {
    TempDir config;
    const std::string self = "/proc/self/exe";
    const std::string model = std::to_string(state.range(0));
    std::string env = "XDG_CONFIG_HOME=" + config.Path();
    for (auto _ : state) {
        char arg0[] = "bench_startup";
        char arg1[] = "--startup-child";
        std::vector<char> m(model.begin(), model.end());
        m.push_back('\0');
        char* argv[] = {arg0, arg1, m.data(), nullptr};
        char platform[] = "QT_QPA_PLATFORM=offscreen";
        char* envp[] = {platform, env.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp) != 0) {
            state.SkipWithError("cannot start the child");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not show the memory sheet");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToMemorySheetPainted)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToMemorySheetPainted(benchmark::State& state) {
    TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
    ScriptedPrompt prompt;
    Prompt* oldPrompt = SetAppPrompt(&prompt);
    const auto model = static_cast<ModelType>(state.range(0));
    for (auto _ : state) {
        if (!StartOnce(model)) state.SkipWithError("the memory sheet did not open");
    }
    SetAppPrompt(oldPrompt);
}
BENCHMARK(BM_StartToMemorySheetPainted)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0) {
        QApplication app(argc, argv);
        ScriptedPrompt prompt;
        SetAppPrompt(&prompt);
        return StartOnce(static_cast<ModelType>(std::atoi(argv[2]))) ? 0 : 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
