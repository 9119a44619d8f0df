// A full 256-channel sheet shown through the domain codecs (frequencies,
// tones and names, each cell decoding its channel record as the dispatcher
// does), and the display preview of one 16-character name.
#include "cells/CellCall.h"
#include "cells/DomainRows.h"
#include "cells/LabelTable.h"
#include "cells/MskAddressPlan.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/DisplayPreview.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "support/LineStore.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {
// Builds the overlay section for the tone column: 52 items numbered 0 to 51 whose texts run from
// 670 in steps of 37 (item 2 reads "{(%Flex0[2])}744"), then item 52 reading "Off", closed by the
// "#" line.
std::vector<std::string> ToneOverlay() {
    std::vector<std::string> lines = {"#GI_Sheet_Sel_Mch_CTone_Cells"};
    for (int i = 0; i < 52; ++i) lines.push_back("{(%Flex0[" + std::to_string(i) + "])}" + std::to_string(670 + 37 * i));
    lines.push_back("{(%Flex0[52])}Off");
    lines.push_back("#");
    return lines;
}

// Fills every one of the 256 channel records so that each cell served has data. Receive
// frequencies cycle through 8 values 12.5 kHz apart (row 9 gets 446006250 + 12500 = 446018750).
// Transmit equals receive on every third row and is 5 MHz higher otherwise. The transmit tone
// copies the receive tone on every fifth row and is left at its default elsewhere.
EepromImage ChannelImage() {
    EepromImage image;
    image.Resize(map::kMapSize);
    ChannelRecord rec(&image);
    for (int row = 0; row < 256; ++row) {
        rec.LoadRecord(kind::ChannelLmr, row);
        rec.used = true;
        rec.rxFrequency = 446006250 + 12500 * (row % 8);
        rec.txFrequency = row % 3 == 0 ? rec.rxFrequency : rec.rxFrequency + 5000000;
        rec.rxTone = ToneSetting{true, row % 2 == 1, row % 4 == 1, row % 50, row % 512};
        rec.txTone = row % 5 == 0 ? rec.rxTone : ToneSetting{};
        rec.SetName("CHANNEL " + std::to_string(row));
        rec.StoreRecord(0, row);
    }
    return image;
}

// Serves 5 label rows for each of the 256 channels per iteration, summing the display text lengths
// so the work stays observable.
void BM_ChannelSheetDisplayText(benchmark::State& state) {
    EepromImage image = ChannelImage();
    LineStore store(ToneOverlay());
    ChoiceIndex choices(&store.Store());
    ChannelRecord record(&image);
    MskAddressPlan plan(image);
    CellSpec spec;
    const int labels[] = {88, 89, 92, 93, 94};  // receive, transmit, two tones, name
    std::vector<const LabelRow*> rows;
    for (int l : labels) rows.push_back(FindLabelRow(l));
    for (auto _ : state) {
        size_t characters = 0;
        for (int row = 0; row < 256; ++row) {
            for (const LabelRow* r : rows) {
                // A fresh context per cell, so the display text starts empty and the length added
                // is only this cell's.
                CellContext ctx;
                ctx.definition = &spec;
                ctx.resultIndex = row;
                // The record is decoded again for every cell, as the dispatcher does, so that
                // decode is part of the timed cost.
                record.LoadRecord(kind::ChannelLmr, row);
                CellCall call{ctx, image, record, plan, store.Store(), choices, nullptr, {}, kind::ChannelLmr};
                ServeDomainRow(call, *r);
                characters += ctx.displayText.size();
            }
        }
        benchmark::DoNotOptimize(characters);
    }
    // 256 channels times 5 columns gives 1280 cells per iteration.
    state.SetItemsProcessed(state.iterations() * 256 * 5);
}
BENCHMARK(BM_ChannelSheetDisplayText)->Unit(benchmark::kMillisecond);

void BM_PreviewOfA16CharacterName(benchmark::State& state) {
    // 16 * 6 * 3 + 3 by 9 * 3 gives an image of 291 by 27 pixels.
    QImage image(16 * 6 * 3 + 3, 9 * 3, QImage::Format_RGB32);
    uint8_t patterns[kUserPatternBytes];
    for (int i = 0; i < kUserPatternBytes; ++i) patterns[i] = static_cast<uint8_t>(i * 37);
    // 13 letters and spaces, two control bytes and a digit make exactly 16 characters.
    const std::string name = std::string("MOUNTAIN RPT ") + '\x10' + '\x11' + "9";
    DisplayPreviewLayout layout;
    for (auto _ : state) {
        // Cleared on every pass so each paint starts from the same canvas.
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawDisplayPreview(painter, image.rect(), name, layout, patterns);
        // The painter is ended before the pixels are read, so the drawing is complete.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewOfA16CharacterName)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
