#pragma once
// What the application holds to talk to a radio: owns the clone engine,
// applies the port and speed settings before every operation, shows the
// progress of a read or write, runs the application's identification and
// image checks on the result, reports a failure as the clone error message
// and finally calls the caller's completion callback. Every start returns at
// once; the rest happens in timer callbacks.
#include "comm/CloneEngine.h"
#include "base/cmcTask.h"

#include <functional>
#include <string>

// Port and speed for the next operation (from the preferences in the GUI,
// from the command line in the command-line tool).
struct CloneLinkSettings {
    int portNumber = 1;
    bool highSpeed = false;
    // A serial device named directly; empty: the device of portNumber.
    std::string device;
};

class CloneProcedures;

// The window side of the clone procedures; the logic never touches widgets.
// Either side may go first: a window side that goes is no longer called, and
// procedures that go close the progress and are forgotten by the window side.
class CloneUi {
public:
    CloneUi() = default;
    CloneUi(const CloneUi&) = delete;
    CloneUi& operator=(const CloneUi&) = delete;
    virtual ~CloneUi();
    virtual void DisableMainWindow() = 0;
    // Enables the main window again and gives it the focus.
    virtual void EnableMainWindow() = 0;
    // Opens the progress dialog when none is open, placed over the main window.
    virtual void OpenProgress() = 0;
    virtual void RepaintProgress() = 0;
    // Hides and destroys the progress dialog if there is one.
    virtual void CloseProgress() = 0;

private:
    friend class CloneProcedures;
    CloneProcedures* procedures_ = nullptr;  // the procedures calling this, if any
};

class CloneProcedures {
public:
    using Callback = CloneEngine::DoneCallback;
    static constexpr int kSegments = 32;
    static constexpr int kRepaintMs = 30;
    static constexpr int kAnimationStepBytes = 200;

    // Operation settings of the two speeds.
    static constexpr const char* kNormalSettings = "9600,N,8,1";
    static constexpr const char* kHighSettings = "38400,N,8,1";
    static constexpr int kNormalCommandPreamble = 12, kNormalDataPreamble = 0;
    static constexpr int kHighCommandPreamble = 48, kHighDataPreamble = 12;

    CloneProcedures();
    ~CloneProcedures();
    CloneProcedures(const CloneProcedures&) = delete;
    CloneProcedures& operator=(const CloneProcedures&) = delete;

    // Where port and speed come from; asked before every operation.
    void SetLinkSettingsSource(std::function<CloneLinkSettings()> source) { linkSource_ = std::move(source); }
    // The window side (not owned); null: no windows (command-line tool, tests).
    void SetUi(CloneUi* ui);

    void SetIdentificationCheck(Callback fn, void* owner) { idCheck_ = fn; idCheckOwner_ = owner; }
    void SetImageCheck(Callback fn, void* owner) { imageCheck_ = fn; imageCheckOwner_ = owner; }
    void SetCodes(int modelCode, int subCode) { engine_.SetCodes(modelCode, subCode); }
    void SetImageSize(int n) { engine_.SetImageSize(n); }

    bool IsBusy() const { return engine_.IsBusy(); }
    bool StartInfo(Callback onDone, void* owner);
    // checkImage false: the image check is skipped, so the result keeps the
    // engine's code (a backup or verify read wants the bytes as they are).
    bool StartRead(AddressRangeList ranges, Callback onDone, void* owner, bool checkImage = true);
    bool StartWrite(const EepromImage& image, AddressRangeList ranges, Callback onDone, void* owner);

    // The user's Cancel: ends the running operation at once with
    // clonecode::kCancelled (port closed, no check run on the result, the
    // one line "Cancelled." instead of a clone error message, then the
    // completion callback). A write is stopped only after the user agreed,
    // through the prompt, to leave the radio partly written. True when it
    // stopped the operation; false when idle, refused, or the operation
    // ended by itself while the question was open.
    bool Cancel();
    // The same without asking (the command-line tool's Ctrl+C).
    bool Stop();
    static constexpr const char* kStopWriteQuestion =
        "Stopping now leaves the radio partly written. Write it again before using it. Stop?";

    // Name of the step a longer job is in ("backup", "write", "verify"), for
    // the progress display; empty: the operation alone.
    void SetPhase(const std::string& name) { phase_ = name; }
    const std::string& Phase() const { return phase_; }

    // For the progress dialog.
    // The running operation has delivered its result (the dialog may close).
    bool Finished() const { return finished_; }
    uint8_t Operation() const { return operation_; }
    int TotalBytes() const { return totalBytes_; }
    int DataBytes() const { return engine_.DataBytes(); }
    // Segments of the bar to fill: data bytes x 33 / total bytes (0 without
    // a total); bytes beyond the total count as the total.
    int FilledSegments() const;
    // Whole percent of the data bytes moved, never above 100.
    int PercentDone() const;
    // Called on every repaint of the bar: advances the animation as bytes flow.
    void AdvanceAnimation();
    int AnimationPhase() const { return animationPhase_; }

    // Port of the last operation, and the device it maps to (for messages).
    int PortNumber() const { return engine_.PortNumber(); }
    std::string DevicePath() const;

    CloneEngine& Engine() { return engine_; }

private:
    friend class CloneUi;  // a window side that goes unhooks itself
    static void OnEngineDone(void* self, CloneResult& result);
    static void OnRepaint(void* self, cmcTask& task);
    void ApplySettings(bool useSpeedPreference);
    void BeginTransfer(uint8_t operation, AddressRangeList ranges, Callback onDone, void* owner);
    void ShowProgress();

    std::function<CloneLinkSettings()> linkSource_;
    CloneUi* ui_ = nullptr;
    int animationPhase_ = 0;
    int animationBytes_ = 0;
    Callback idCheck_ = nullptr;
    void* idCheckOwner_ = nullptr;
    Callback imageCheck_ = nullptr;
    void* imageCheckOwner_ = nullptr;
    Callback onDone_ = nullptr;
    void* onDoneOwner_ = nullptr;
    CloneEngine engine_;
    int totalBytes_ = 0;
    uint8_t operation_ = 0;
    cmcTask repaintTask_;
    bool finished_ = true;
    // Counts started operations: a question about one must not stop the next.
    unsigned serial_ = 0;
    // The write question is open: the progress must stay until it is answered.
    bool asking_ = false;
    bool closePending_ = false;
    bool checkImage_ = true;
    std::string phase_;
};

// x range of segment i of a bar area of the given width: the filled part is
// [left, left + width), followed by one column in the window colour.
struct BarSegment {
    int left;
    int width;
};
BarSegment ProgressBarSegment(int index, int areaWidth);
