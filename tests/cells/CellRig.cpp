#include "cells/CellRig.h"

#include "definitions/NameTables.h"

CellRig::CellRig(ModelType m, std::vector<std::string> overlay)
    : model(m), record(&image), lines(std::move(overlay)), choices(&lines.Store()) {
    image.Resize(map::kMapSize);
    SetModelBits(image, m);
}

int RecordKindOf(int category, ModelType model) {
    static const int kinds[kCategoryCount] = {0, 0, -1, 5, 6, 7, 8, 10, 11, 9, 13, 12, 0, 14, 15, 16, 17, 0, 0};
    if (category < 0 || category >= kCategoryCount) return 0;
    const int k = kinds[category];
    return k < 0 ? ChannelKindOf(model) : k;
}

CellCall& CellRig::Call(int category, int label, int index) {
    spec = CellSpec{};
    spec.category = category;
    spec.label = label;
    spec.index = index;
    ctx = CellContext{};
    ctx.definition = &spec;
    ctx.resultCategory = category;
    ctx.resultLabel = label;
    ctx.resultIndex = index;
    plan = std::make_unique<MskAddressPlan>(image);
    record = ChannelRecord(&image);
    const int k = RecordKindOf(category, model);
    if (k != 0 && index >= FirstRow(k) && index <= LastRow(k, model)) record.LoadRecord(k, index);

    ModelFacts facts;
    facts.model = model;
    facts.isLmr = IsLmrModel(model);
    facts.is128 = Is128Model(model);
    facts.bankMode = !(image.GetByte(0x61) & 0x04);
    facts.isNurv = IsNurvModel(model);
    if (k == kind::ChannelNurvLmr || k == kind::ChannelNurvPmr) {
        facts.digital = record.signalFlags & 0x01;
        facts.analogue = !facts.digital;
        facts.digitalOption = (record.signalFlags & 0x04) && !facts.isLmr;
    }
    call_ = std::make_unique<CellCall>(CellCall{ctx, image, record, *plan, lines.Store(), choices, nullptr, facts, k});
    return *call_;
}

CellCall& CellRig::Call(const char* category, const char* label, int index) {
    return Call(FindCategoryId(category), FindLabelId(label), index);
}

CellCall& CellRig::Again() { return Call(spec.category, spec.label, spec.index); }
