#pragma once
// One dispatch in progress: everything a codec is handed. The dispatcher
// builds it per call (decoded record and address plan over the working
// image, the model facts) and every codec works on it:
//
//   int SomeCodec(CellCall& call, <value>, <parameters>);
//
// A codec sets call.ctx.displayText and the caret fields, reacts to keys only
// when call.Interactive(), sets call.result to kResultEditor when it asks for
// the in-place editor and to kResultDialog when it opened a dialog, may add
// result flags, and returns 1 when the value changed, else 0.
#include "definitions/CellContext.h"
#include "radio/MemoryMap.h"

#include <cstdint>
#include <string>

class CellDialogs;
class ChannelRecord;
class ChoiceIndex;
class EepromImage;
class MskAddressPlan;
class TextStore;

// CellCall::shellEvents
enum : uint8_t {
    kShellRebuildChannelTree = 0x01,  // bank / free channel mode changed
    kShellRefreshBankViews = 0x02,    // a bank's SmarTrunk bit or a channel attribute changed
};

// Facts of the current model and image, worked out once per call.
struct ModelFacts {
    ModelType model = ModelType::Lmr128;
    bool isLmr = false;    // Lmr128, Lmr256, NurvLmr: the _Lmr variant of lists
    bool is128 = false;    // 128 channels (0-127), else 256
    bool bankMode = false; // image 0x61 b2 clear: channels in banks of 16
    bool isNurv = false;
    // Nurv channels (record kinds 3 and 4) only:
    bool digital = false;
    bool analogue = false;
    bool digitalOption = false;
};

struct CellCall {
    CellContext& ctx;
    EepromImage& image;
    ChannelRecord& record;     // loaded for the category's record kind (kind 0: not loaded)
    MskAddressPlan& plan;
    TextStore& text;           // the overlay: lists, captions, messages
    ChoiceIndex& choices;      // choice lists built from the overlay on first use
    CellDialogs* dialogs;      // null: no dialog can be opened (display only)
    ModelFacts facts;
    int recordKind = 0;

    uint8_t result = kResultNone;
    int resultFlags = kResultFlagsBase;
    // What the shell must redo after this call (kShell* bits); the
    // dispatcher hands them to the application.
    uint8_t shellEvents = 0;
    // The view's font-size setting in percent; dialogs that scale with the
    // view (the dot editor) take it from here.
    int fontPercent = 100;

    bool Interactive() const { return ctx.grid != nullptr; }
    bool Painting() const { return ctx.canvas != nullptr; }
    int Key() const { return ctx.key; }
    bool Committed() const { return ctx.commitMode == kCommitText; }
    bool Chosen() const { return ctx.commitMode == kCommitChoice && ctx.link != nullptr; }

    // Asks for the in-place editor seeded with text; the caret stands behind
    // it when it is a typed first character, else the whole text is selected.
    // maxLength > 0 limits what the editor takes (0: the editor's own limit).
    void OpenEditor(const std::string& seed, bool caretBehind, int maxLength = 0);
};

// Tells the user why a typed or chosen value was refused (the status line,
// through the notification hub). The image is left as it was.
void RefuseInput(const std::string& reason);
