#include "support/CheckCleanImage.h"

#include "cells/MskAddressPlan.h"
#include "radio/ChannelRecord.h"

void MakeCheckClean(EepromImage& image, ModelType model) {
    if (!IsNurvModel(model)) return;  // the error checks only look at Nurv models
    constexpr int kGroupStart = 2048;
    MskAddressPlan plan(image);
    plan.SetGroupStart(kGroupStart);
    for (int g = 0; g < MskAddressPlan::kIdGroups; ++g) {
        ChannelRecord group(&image);
        const int row = FirstRow(kind::MskIdGroup) + g;
        group.LoadRecord(kind::MskIdGroup, row);
        group.address = g == 0 ? 1 : kGroupStart + g;
        group.StoreRecord(0, row);
    }
    for (int a : {0x3A04, 0x3A05, 0x3B04, 0x3B05, 0x3B06, 0x3B07}) image.SetByte(a, 0);  // killer, base IDs
    // Digital flags as the channel rows and as the image normalisation read them.
    for (const int k : {static_cast<int>(ChannelKindOf(model)), static_cast<int>(PlainChannelKindOf(model))}) {
        for (int ch = FirstRow(k); ch <= LastRow(k, model); ++ch) {
            ChannelRecord rec(&image);
            rec.LoadRecord(k, ch);
            if (!(rec.signalFlags & 1) && rec.signalForm != 0 && !(rec.optionC & 1)) continue;
            rec.signalFlags &= ~1;
            rec.optionC &= ~1;  // long tone: sets the image bit that refuses form 0
            if (rec.signalForm == 0) rec.signalForm = 1;  // form 0 on a used channel may be refused
            rec.StoreRecord(0, ch);
        }
    }
    // Last: storing a record may set these summary bits again.
    image.SetByte(0x64, image.GetByte(0x64) & ~0x0A);  // no light, emergency input or form value refused
}
