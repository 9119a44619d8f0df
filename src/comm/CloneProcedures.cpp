/*
 * Runs each clone operation for the application. A start method applies the link settings,
 * disables the main window and hands the engine OnEngineDone as its completion callback. When the
 * engine finishes, OnEngineDone runs the identification or image check, shows the clone error
 * message, restores the windows, and passes the result to the caller's callback once. A repaint
 * task redraws the progress until the engine is idle. The window side and the procedures point at
 * each other, and each destructor unhooks the other so neither calls an object that is gone.
 */
#include "comm/CloneProcedures.h"

#include "comm/CloneSession.h"

#include "base/Prompt.h"
#include "base/TextStore.h"

#include <algorithm>

// The repaint task carries this object as its owner, so OnRepaint reaches these procedures;
// ShowProgress gives it its interval.
CloneProcedures::CloneProcedures() { repaintTask_.SetHandler(&CloneProcedures::OnRepaint, this); }

// Clears the back pointer only while those procedures still point at this window side, so a newer
// window side stays hooked.
CloneUi::~CloneUi() {
    if (procedures_ && procedures_->ui_ == this) procedures_->ui_ = nullptr;
}

CloneProcedures::~CloneProcedures() {
    // Stopping the repaint first keeps OnRepaint from reaching this object after it is gone.
    repaintTask_.Stop();
    if (ui_) {
        ui_->CloseProgress();
        ui_->procedures_ = nullptr;
    }
}

void CloneProcedures::SetUi(CloneUi* ui) {
    // Unhooking the previous window side keeps its destructor from clearing ui_ later, when ui_
    // already names another one.
    if (ui_ && ui_ != ui) ui_->procedures_ = nullptr;
    ui_ = ui;
    if (ui_) {
        // A window side serves one set of procedures at a time.
        if (ui_->procedures_ && ui_->procedures_ != this) ui_->procedures_->ui_ = nullptr;
        ui_->procedures_ = this;
    }
}

void CloneProcedures::ApplySettings(bool useSpeedPreference) {
    // Without a link source the CloneLinkSettings defaults apply: port 1, normal speed, and the
    // port number's own device.
    const CloneLinkSettings link = linkSource_ ? linkSource_() : CloneLinkSettings{};
    const bool high = useSpeedPreference && link.highSpeed;
    if (high) {
        engine_.SetPort(link.portNumber, kHighSettings);
        engine_.SetPreambles(kHighCommandPreamble, kHighDataPreamble);
        // The radio listens at 9600 until told otherwise; the model code is
        // the one sent in the request frames.
        engine_.SetStartupScript(CloneEngine::HighSpeedScript(engine_.ModelCode()));
    } else {
        engine_.SetPort(link.portNumber, kNormalSettings);
        engine_.SetPreambles(kNormalCommandPreamble, kNormalDataPreamble);
        engine_.SetStartupScript("");
    }
    engine_.SetDevice(link.device);
    // Echo checking is turned on and frame counting off, overriding the engine's defaults (echo
    // off, frame count on).
    engine_.SetEchoCheck(true);
    engine_.SetFrameCountCheck(false);
}

bool CloneProcedures::StartInfo(Callback onDone, void* owner) {
    if (IsBusy()) return false;
    operation_ = clonecode::kOpInfo;
    // Info always runs at normal speed and shows no progress dialog, yet it still disables the
    // main window; OnEngineDone enables it again.
    ApplySettings(false);
    if (ui_) ui_->DisableMainWindow();
    onDone_ = onDone;
    onDoneOwner_ = owner;
    // A new serial_ lets a stop question still open about an earlier operation see that this one
    // is not the one it asked about.
    ++serial_;
    engine_.StartInfo(&CloneProcedures::OnEngineDone, this);
    return true;
}

void CloneProcedures::BeginTransfer(uint8_t operation, AddressRangeList ranges, Callback onDone, void* owner) {
    // Without ranges totalBytes_ is 0, which keeps the bar and the percent at 0 for the whole
    // operation.
    totalBytes_ = ranges ? RangeListByteCount(ranges) : 0;
    operation_ = operation;
    ApplySettings(true);
    onDone_ = onDone;
    onDoneOwner_ = owner;
    ++serial_;
}

void CloneProcedures::ShowProgress() {
    finished_ = false;
    closePending_ = false;  // the progress left open by a question serves this operation
    if (ui_) {
        ui_->OpenProgress();
        ui_->DisableMainWindow();
    }
    // OnRepaint sets the interval back to -1 once the engine is idle.
    repaintTask_.SetInterval(kRepaintMs);
}

bool CloneProcedures::StartRead(AddressRangeList ranges, Callback onDone, void* owner, bool checkImage) {
    if (IsBusy()) return false;
    checkImage_ = checkImage;
    BeginTransfer(clonecode::kOpRead, ranges, onDone, owner);
    engine_.StartRead(ranges, &CloneProcedures::OnEngineDone, this);
    ShowProgress();
    return true;
}

bool CloneProcedures::StartWrite(const EepromImage& image, AddressRangeList ranges, Callback onDone, void* owner) {
    if (IsBusy()) return false;
    BeginTransfer(clonecode::kOpWrite, ranges, onDone, owner);
    engine_.StartWrite(image, ranges, &CloneProcedures::OnEngineDone, this);
    ShowProgress();
    return true;
}

bool CloneProcedures::Cancel() {
    // asking_ refuses a second Cancel while the write question is open.
    if (!IsBusy() || asking_) return false;
    if (operation_ == clonecode::kOpWrite) {
        // The serial taken before the prompt shows afterwards whether the same write is still
        // running. If it ended and another operation started while the question was open, serial_
        // has moved on and nothing is stopped.
        const unsigned serial = serial_;
        asking_ = true;
        const PromptAnswer answer = AppPrompt().Ask(kStopWriteQuestion, AppText().GetLine("GI_Sys_AppTitle", 0),
                                                    PromptIcon::Warning, PromptButtons::YesNo);
        asking_ = false;
        // The write may have ended while the question was open.
        if (closePending_) {
            closePending_ = false;
            if (ui_) ui_->CloseProgress();
        }
        if (answer != PromptAnswer::Yes || serial != serial_ || !IsBusy()) return false;
    }
    return Stop();
}

bool CloneProcedures::Stop() { return engine_.Cancel(); }

void CloneProcedures::OnEngineDone(void* self, CloneResult& result) {
    auto* p = static_cast<CloneProcedures*>(self);
    // A stopped operation has nothing to check: its code stays.
    const bool stopped = result.code == clonecode::kCancelled;
    // Without an identification check every info result becomes kWrongRadio, and a checked read
    // without an image check becomes kReadIncomplete.
    if (!stopped && result.operation == clonecode::kOpInfo) {
        if (p->idCheck_) p->idCheck_(p->idCheckOwner_, result);
        else result.code = clonecode::kWrongRadio;
    } else if (!stopped && result.operation == clonecode::kOpRead && p->checkImage_) {
        if (p->imageCheck_) p->imageCheck_(p->imageCheckOwner_, result);
        else result.code = clonecode::kReadIncomplete;
    }
    ShowCloneError(result.code, p->engine_.PortNumber(), p->DevicePath());
    p->finished_ = true;
    // Resets to true so the next read is checked unless its caller passes false.
    p->checkImage_ = true;
    if (p->ui_) {
        p->ui_->EnableMainWindow();
        // The dialog that asks about stopping waits for its answer.
        if (p->asking_) p->closePending_ = true;
        else p->ui_->CloseProgress();
    }
    if (p->onDone_) {
        // Callback and owner are cleared before the call, so a callback that starts the next
        // operation keeps the ones it installs.
        Callback fn = p->onDone_;
        void* owner = p->onDoneOwner_;
        p->onDone_ = nullptr;
        p->onDoneOwner_ = nullptr;
        fn(owner, result);
    }
    p->animationBytes_ = 0;
}

void CloneProcedures::OnRepaint(void* self, cmcTask& task) {
    auto* p = static_cast<CloneProcedures*>(self);
    if (p->ui_) p->ui_->RepaintProgress();
    // The last repaint runs before the task stops, so the dialog shows the final state.
    if (!p->engine_.IsBusy()) task.SetInterval(-1);
}

// A radio that sends more than asked ends with an error before long; until
// then the progress stays at the full bar.
int CloneProcedures::FilledSegments() const {
    if (totalBytes_ <= 0) return 0;
    // For example, 4096 of 8192 bytes gives 4096 * 33 / 8192 = 16. The long long keeps the product
    // within range.
    return static_cast<int>(static_cast<long long>(std::min(engine_.DataBytes(), totalBytes_)) * 33 / totalBytes_);
}

int CloneProcedures::PercentDone() const {
    if (totalBytes_ <= 0) return 0;
    // 6000 of 8000 bytes gives 75.
    return static_cast<int>(static_cast<long long>(std::min(engine_.DataBytes(), totalBytes_)) * 100 / totalBytes_);
}

void CloneProcedures::AdvanceAnimation() {
    // animationBytes_ trails the byte total in 200-byte steps, at most one step per repaint. For
    // example, with 1000 bytes moved the phase advances on four repaints (200, 400, 600, 800) and
    // then waits for more bytes.
    if (animationBytes_ + kAnimationStepBytes < engine_.BytesTotal()) {
        animationBytes_ += kAnimationStepBytes;
        animationPhase_ = (animationPhase_ + 1) % 8;
    }
}

std::string CloneProcedures::DevicePath() const { return engine_.DevicePath(); }

BarSegment ProgressBarSegment(int index, int areaWidth) {
    // All segments share the width (areaWidth + 1) / 32, rounded down. For example, 255 gives 8,
    // and segment 3 starts at 24 with 7 filled columns. Widths below 31 give 0.
    const int w = (areaWidth + 1) / CloneProcedures::kSegments;
    return {w * index, w > 0 ? w - 1 : 0};
}
