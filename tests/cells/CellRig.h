#pragma once
// One cell call built by hand, as the dispatcher would build it: an image of
// a chosen model, the cell's definition and context, the decoded record of
// the category's kind, the MSK plan, a small overlay and its choice lists.
#include "cells/CellCall.h"
#include "cells/CellTestSupport.h"
#include "cells/MskAddressPlan.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "support/EveryListOverlay.h"
#include "support/LineStore.h"

#include <memory>
#include <string>
#include <vector>

class CellRig {
public:
    // A zeroed image of the model (model bits set), with the given overlay lines.
    explicit CellRig(ModelType model, std::vector<std::string> overlay = {});

    EepromImage image;
    ModelType model;

    // A fresh call on category.label[index]; the context is reset. The
    // record of the category's kind is loaded as the dispatcher does.
    CellCall& Call(int category, int label, int index = 0);
    CellCall& Call(const char* category, const char* label, int index = 0);
    // The same cell as the last Call, with a fresh context (for a second look).
    CellCall& Again();

    CellSpec spec;
    CellContext ctx;
    ChannelRecord record;
    std::unique_ptr<MskAddressPlan> plan;
    LineStore lines;
    ChoiceIndex choices;

    FakeDialogs dialogs;

    // Pretends a grid shows the cell, so codecs react to keys.
    void Interactive() { ctx.grid = this; }
    // The user acts on the cell of the last Call (a fresh call each time).
    CellCall& Key(int key);
    CellCall& Commit(const std::string& text);
    // A value picked in the cell's list dialog of the given list kind.
    CellCall& Choose(int listKind, int value);

    CellSpec linkSpec;
    CellContext link;

private:
    std::unique_ptr<CellCall> call_;
};

// Record kind of a category for a model, as the dispatcher chooses it.
int RecordKindOf(int category, ModelType model);

struct LabelRow;
// A category whose record is the one the row reads (CT_Null when none).
int CategoryOfRow(const LabelRow& row);
