// The live sheet on screen: building the 256-channel memory sheet and its
// first paint into an image of a typical window size, and one page scroll
// step with its repaint. Cells are served by a small server that formats
// texts the way the cell dispatcher does (no image decoding).
#include "definitions/ui/ImageList.h"
#include "definitions/ui/SheetPage.h"
#include "support/LineStore.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Builds a memory sheet definition: style, basic cell, a header row and one body row repeated
// between LoopFrom and LoopTo, then the cell models and the edit popup menu the cells refer to.
// The first two columns are fixed: channel attribute and number; the 20 labels below add the
// edited columns.
std::vector<std::string> MemorySheetLines() {
    static const char* const labels[] = {
        "CL_Mch_Inh",    "CL_Mch_Freq_R",  "CL_Mch_Freq_T",   "CL_Mch_TxInh",   "CL_Mch_Nar",
        "CL_Mch_CTone_R", "CL_Mch_CTone_T", "CL_Mch_Text",     "CL_Mch_Tot",     "CL_Mch_RfPo",
        "CL_Mch_Lockout", "CL_Mch_ScanList", "CL_Mch_ScanInc", "CL_Mch_AutoReset", "CL_Mch_2Tone",
        "CL_Mch_Log",     "CL_Mch_Moni",    "CL_Mch_Sel",      "CL_Mch_Call",    "CL_Mch_Ptt"};
    std::string header = "{($Hd)}\\_|{($Rule)}|{($Hd)}No.", body =
        "{($Ch)(%CT_Mch.CL_Mch_CH_Atr[@ch0])}|{($Rule)}|{($Ch)(%CT_Mch.CL_Mch_No[@ch0])}\\(@ch0)";
    for (const char* l : labels) {
        // Adding 7 skips the "CL_Mch_" prefix, so the header shows "Inh", "Freq_R" and so on.
        header += std::string("|{($Rule)}|{($Hd)}") + (l + 7);
        // Each body cell names its label at the loop's @ch0 and carries "000.00000" as its text.
        body += std::string("|{($Rule)}|{($Ed)^(%") + l + "[@ch0])}000.00000";
    }
    return {"#M_Style",
            "(TitleString=Memory Channels)(TitleColor=clNavy)(FixedCols=2)(FixedRows=1)(MultiSelect=Line)",
            "#M_BasicCell",
            "{($Basic)}",
            "#M_Cells",
            header,
            ":(LoopFrom)",
            body,
            ":(LoopTo)",
            "#",
            "#CellModel_Basic",
            "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)(PopupMenu=GI_PMenu_Edit)",
            "#CellModel_Hd",
            "^-WH(Color=clBtnFace)(Font=,,clBtnText,,,fsBold,)",
            "#CellModel_Ch",
            "^-WHT(Color=clBtnFace)",
            "#CellModel_Ed",
            "S<-WHB",
            "#CellModel_Rule",
            "(Color=clBtnShadow)",
            "#GI_PMenu_Edit_BasicCell",
            "{($Basic)(%CT_PopupMenu.)}",
            "#GI_PMenu_Edit_Body",
            "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
            "+Clear\t{(%CT_PopupMenu.CL_PMenu_Clear:Del)}",
            "#"};
}

// Formats every cell from its index, as a dispatcher would after decoding.
class TextServer : public CellServer {
public:
    // Ignores the second argument and the label; only the cell's index shapes the text.
    uint8_t DispatchCell(CellContext& ctx, bool) override {
        char buf[32];
        // Index 3 gives 400 + 3 and 375 padded to five digits, "403.00375"; the index modulo 70
        // keeps the integer part between 400 and 469.
        std::snprintf(buf, sizeof buf, "%d.%05d", 400 + ctx.definition->index % 70, ctx.definition->index * 125 % 100000);
        ctx.displayText = buf;
        return kResultNone;
    }
};

// Creates the page for section "M" with 256 rows, attaches the server, builds it and lays it out
// at 1000 by 700. The page keeps a pointer to the server, so the server must outlive the returned
// page.
std::unique_ptr<SheetPage> BuildSheet(TextStore& store, TextServer& server) {
    SheetEnvironment env;
    env.model = ModelType::Lmr256;
    auto page = std::make_unique<SheetPage>(nullptr, nullptr, 0, 0, store, "M", &TreeIcons(),
                                            SheetKind::ProductMemoryChannel, env);
    page->SetOptions("Bank 256,0,1");
    page->SetCellServer(&server);
    page->Build();
    page->resize(1000, 700);
    page->show();  // offscreen: lays the grid out at its window size
    // Activating the layout now gives the grid its viewport size before the first paint or scroll.
    page->layout()->activate();
    return page;
}

// The painter is closed when it leaves scope, before the caller reads the image.
void Paint(SheetPage& page, QImage& image) {
    QPainter p(&image);
    page.Grid()->PaintCells(p, image.rect());
}

// Times the whole build plus first paint of a new page on each iteration; rows and viewport height
// come from the last one.
void BM_BuildAndFirstPaint256(benchmark::State& state) {
    LineStore store(MemorySheetLines(), true);
    TextServer server;
    // Same size as the page, so the first paint fills the window area.
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    int rows = 0, viewportHeight = 0;
    for (auto _ : state) {
        auto page = BuildSheet(store.Store(), server);
        Paint(*page, image);
        rows = page->Layout().RowCount();
        viewportHeight = page->Grid()->viewport()->height();
    }
    state.counters["rows"] = rows;
    state.counters["viewport_h"] = viewportHeight;
}
BENCHMARK(BM_BuildAndFirstPaint256)->Unit(benchmark::kMillisecond);

void BM_PageScrollStep(benchmark::State& state) {
    LineStore store(MemorySheetLines(), true);
    TextServer server;
    auto page = BuildSheet(store.Store(), server);
    // Sized to the viewport, so each repaint covers exactly the visible cells.
    QImage image(page->Grid()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int direction = 1;
    for (auto _ : state) {
        const int before = page->CurrentRow();
        page->MoveSelection(0, direction, 10);
        // When the move leaves the row unchanged, the selection is at an end of the sheet; the
        // direction flips and the move is redone so every iteration does scroll.
        if (page->CurrentRow() == before) {
            direction = -direction;
            page->MoveSelection(0, direction, 10);
        }
        Paint(*page, image);
    }
    state.counters["viewport_h"] = page->Grid()->viewport()->height();
}
BENCHMARK(BM_PageScrollStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // An overwrite flag of 0 lets an already set platform win; it must be set before the
    // application object picks its platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
