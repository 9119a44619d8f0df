/*
 * Builds one cell call by hand over a full-size image of a chosen model, so a test can repeat it
 * with a key, a typed text or a list choice. Call resets the definition and context, rebuilds the
 * MSK plan, reloads the record of the category's kind and derives the model facts, then packs them
 * all into a CellCall the rig owns. Again, Key, Commit and Choose all go through Call, so each
 * starts from a fresh context before setting its own input.
 */
#include "cells/CellRig.h"

#include "cells/LabelTable.h"
#include "definitions/NameTables.h"


// Members start in declaration order, so image exists before record points at it and lines exists
// before choices reads its store.
CellRig::CellRig(ModelType m, std::vector<std::string> overlay)
    : model(m), record(&image), lines(std::move(overlay)), choices(&lines.Store()) {
    image.Resize(map::kMapSize);
    SetModelBits(image, m);
}

// Categories outside the table give 0, which Call treats as no record; an entry of -1 takes the
// model's channel kind instead of a fixed kind.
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
    // Rebuilt on each call so the plan reflects the image as the test last left it.
    plan = std::make_unique<MskAddressPlan>(image);
    // Reset so nothing of the previous call's record survives when this category has no record or
    // the index is out of range.
    record = ChannelRecord(&image);
    const int k = RecordKindOf(category, model);
    // Loaded only for a nonzero kind and an index in 0..LastRow; a negative index, for example,
    // leaves the record blank.
    if (k != 0 && index >= 0 && index <= LastRow(k, model)) record.LoadRecord(k, index);

    ModelFacts facts;
    facts.model = model;
    facts.isLmr = IsLmrModel(model);
    facts.is128 = Is128Model(model);
    // Bank mode is on when bit 2 (0x04) of byte 0x61 is clear.
    facts.bankMode = !(image.GetByte(0x61) & 0x04);
    facts.isNurv = IsNurvModel(model);
    // The digital and analogue facts are set only for the two Nurv channel kinds; the digital
    // option also needs a model that is not LMR.
    if (k == kind::ChannelNurvLmr || k == kind::ChannelNurvPmr) {
        facts.digital = record.signalFlags & 0x01;
        facts.analogue = !facts.digital;
        facts.digitalOption = (record.signalFlags & 0x04) && !facts.isLmr;
    }
    // Each Call replaces call_, so a reference returned earlier must not be used after the next
    // Call.
    call_ = std::make_unique<CellCall>(CellCall{ctx, image, record, *plan, lines.Store(), choices, &dialogs, facts, k});
    return *call_;
}

CellCall& CellRig::Call(const char* category, const char* label, int index) {
    return Call(FindCategoryId(category), FindLabelId(label), index);
}

CellCall& CellRig::Again() { return Call(spec.category, spec.label, spec.index); }

// Again resets the context, so the grid and key are set after it, never before.
CellCall& CellRig::Key(int key) {
    CellCall& call = Again();
    Interactive();
    ctx.key = key;
    return call;
}

CellCall& CellRig::Commit(const std::string& text) {
    CellCall& call = Again();
    Interactive();
    ctx.commitMode = kCommitText;
    ctx.inputText = text;
    return call;
}

// The chosen value travels as the link's definition: its label is the list kind and its index is
// the value.
CellCall& CellRig::Choose(int listKind, int value) {
    CellCall& call = Again();
    Interactive();
    linkSpec = CellSpec{};
    linkSpec.label = listKind;
    linkSpec.index = value;
    link = CellContext{};
    link.definition = &linkSpec;
    ctx.link = &link;
    ctx.commitMode = kCommitChoice;
    return call;
}


int CategoryOfRow(const LabelRow& row) {
    static const int categories[kind::Count] = {0, 2, 2, 2, 2, 3, 4, 5, 6, 9, 7, 8, 11, 10, 13, 14, 15, 16};
    if (row.fixedRow >= 0) return 0;  // the row loads its own record
    // Kind 0 and kinds outside the table give 0.
    return row.recordKind > 0 && row.recordKind < kind::Count ? categories[row.recordKind] : 0;
}
