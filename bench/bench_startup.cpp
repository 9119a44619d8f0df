// Start-up of the program, offscreen: the globals (preferences, text store
// with the shipped overlay read afresh, hub, controller), the main window
// built from the definitions with the model's initial image, then the
// memory channel sheet of the first bank opened and painted once.
// QApplication itself is made once for the whole run.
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
#include <memory>

namespace {

void BM_StartToMemorySheetPainted(benchmark::State& state) {
    TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
    ScriptedPrompt prompt;
    Prompt* oldPrompt = SetAppPrompt(&prompt);
    const auto model = static_cast<ModelType>(state.range(0));
    const char* family = IsLmrModel(model) ? "Lmr" : "Pmr";
    const std::string memorySheet = std::string("[St_ChBank]GI_Sheet_Mch_") + family + ",Bank 16,0,0";
    for (auto _ : state) {
        Preferences prefs("ktr3300 startup bench", Preferences::kUserPath, Preferences::kUserPath, {1280, 1024});
        prefs.modelType = static_cast<uint8_t>(model);
        TextStore text;
        TextStore* oldText = SetAppText(&text);
        NotificationHub hub;
        NotificationHub* oldHub = SetAppHub(&hub);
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
            if (form.CurrentSheet() == nullptr) state.SkipWithError("the memory sheet did not open");
        }
        SetAppHub(oldHub);
        SetAppText(oldText);
    }
    SetAppPrompt(oldPrompt);
}
BENCHMARK(BM_StartToMemorySheetPainted)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
