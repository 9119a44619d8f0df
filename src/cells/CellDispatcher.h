#pragma once
// The one entry through which every bound cell is served: grid cells, menu
// and tool-bar items, tree nodes, the warning check list. Each call decodes
// what the cell needs from the working image, runs the label's case and
// stores an edit back at once; nothing is kept between calls.
#include "cells/CellCall.h"
#include "definitions/CellContext.h"

#include <cstdint>

class CellHost;
class ChoiceIndex;
class TextStore;
struct CellSpec;

// Record kind of a category (0: no record); categories outside the table
// also give 0.
int CategoryRecordKind(int category, ModelType model);
// Whether a cell of this category can be served at this index: rows of a
// record list must exist on the model. Categories without a record accept
// any index.
bool CellIndexValid(int category, int index, ModelType model);

struct CellMarks {
    bool invalid = false;
    bool conflict = false;
};

class CellDispatcher : public CellServer {
public:
    CellDispatcher(CellHost& host, TextStore& text, ChoiceIndex& choices);

    uint8_t DispatchCell(CellContext& context, bool fromEditor) override;

    // A menu, tool-bar or tree command: a context with only the definition
    // and the key (13 runs the command, 0 asks for the item's state).
    uint8_t ExecuteLabel(CellSpec& definition, int key);

    // The marks a cell would show, for the warning check list.
    CellMarks EvaluateMarks(int category, int label, int index);

private:
    struct Prepared;
    void ServeLabel(CellCall& call, int label, Prepared& p);
    void ServeCommand(CellCall& call, int label, int key);
    void ServeCheck(CellCall& call, int label);
    void ServeCloneInfo(CellCall& call, int label);
    void ServeDebug(CellCall& call, int label);
    void ServePopupState(CellCall& call, int label, int linkKind, int linkIndex);
    void ServeFlexMark(CellCall& call);
    int UsedChannels(const ModelFacts& facts, int first, int last);

    CellHost& host_;
    TextStore& text_;
    ChoiceIndex& choices_;
};
