/*
 * Keeps one radio memory image as an editable document and drives everything done to it: opening,
 * saving and comparing clone data files, CSV channel import and export, undo steps, and reading,
 * identifying and writing a radio. AppControllerBase holds the shared state: the document, the
 * comparison image, the edit history, the clone engine, the window pointer and the identity
 * learned from the radio. It passes changes to views through the notification hub. AppController
 * adds the product's model codes, header rules, the maker-mode unlock and the guarded write. The
 * constructor wires the callbacks, BuildMainWindow must follow before any window work happens, and
 * WindowClosed clears the window. Clone operations chain asynchronously: identification, then a
 * deferred read or write, then a completion callback.
 */
#include "shell/AppController.h"

#include "base/AppPaths.h"
#include "base/FatalStop.h"
#include "base/NotificationHub.h"
#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/ChoiceIndex.h"
#include "radio/CloneFileRules.h"
#include "shell/AppWindow.h"
#include "shell/CellTyping.h"
#include "shell/ChannelCsv.h"
#include "shell/CloneLinkPreferences.h"
#include "shell/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

// Notification ids this part sends or handles.
enum : uint8_t {
    // Fixed ids shared with the hub's other listeners; OnNotification switches on them, and
    // SendNow delivers at once while Post is used where handling may wait.
    kNoteStateChanged = 2, kNoteAbout = 3, kNoteStatus = 4, kNoteCompare = 8, kNoteMenus = 9,
    kNoteToolBars = 20, kNoteFinishEditing = 21, kNoteWarningRan = 23, kNoteImageReplaced = 25,
    kNoteBankTitle = 26, kNoteBankIcons = 27, kNoteRepaintAll = 13,
};

// Keeps the trailing slash, so "a/b/c.dat" gives "a/b/"; a path with no '/' gives an empty string,
// which CompareTwoFiles treats as "use lastFolder_".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "a/b/c.dat" gives "c.dat"; without a '/' the whole path is returned, and a path ending in '/'
// gives an empty string.
std::string FilePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ensures a trailing slash, e.g. "/home/x" becomes "/home/x/", so DisplayedName can append a file
// name directly.
std::string CurrentFolder() {
    std::string folder = QDir::currentPath().toStdString();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// Information block (39 bytes) as this product reads it:
//   0-15 comment 1, 16-31 comment 2, 32 model bits (0x10 256 channels,
//   0x08 PMR, 0x04 Nurv), 33 option flags (0x20, 0x10) and the 3-bit unit
//   code, 34 unit flags (0x10 sub-flag present, 0x08 its value) and 0x01
//   over-voltage, 35 reserved, 36 reserved, 37 capabilities (0x02 extended
//   memory, 0x01 EEPROM), 38 reserved. The revision comes from the codes.
CloneInfo DecodeCloneInfo(const RadioIdentity& identity) {
    CloneInfo info;
    // The revision is taken from the codes even when no information block arrived; every other
    // field then keeps its default.
    info.revisionMajor = identity.codes[2];
    info.revisionMinor = identity.codes[3];
    if (!identity.hasInfo) return info;
    const uint8_t* b = identity.info;
    // Each comment is exactly 16 bytes as received, padding or NUL bytes included; nothing is
    // trimmed.
    info.comments[0].assign(reinterpret_cast<const char*>(b), 16);
    info.comments[1].assign(reinterpret_cast<const char*>(b + 16), 16);
    const bool wide = b[32] & 0x10, pmr = b[32] & 0x08, nurv = b[32] & 0x04;
    // The Nurv bit outranks the others and the 256-channel bit is ignored for Nurv models: b[32] =
    // 0x18 gives Pmr256, 0x14 gives NurvLmr, 0x00 gives Lmr128.
    ModelType m = nurv ? (pmr ? ModelType::NurvPmr : ModelType::NurvLmr)
                       : pmr ? (wide ? ModelType::Pmr256 : ModelType::Pmr128)
                             : (wide ? ModelType::Lmr256 : ModelType::Lmr128);
    info.modelLine = static_cast<int>(m);
    // Flags stay in their bit positions and are not shifted: b[33] = 0x35 gives optionFlags 0x30
    // and unitCode 5.
    info.optionFlags = b[33] & 0x30;
    info.unitCode = b[33] & 0x07;
    info.unitFlags = b[34] & 0x18;
    info.overVoltage = b[34] & 0x01;
    info.eeprom = b[37] & 0x01;
    return info;
}

AppControllerBase::AppControllerBase(Preferences& preferences, TextStore& text, NotificationHub& hub,
                                     int imageCapacity)
    : prefs_(preferences), text_(text), hub_(hub), imageCapacity_(imageCapacity) {
    // The comparison image is sized before anything can assign to it.
    compare_.Resize(imageCapacity);
    lastFolder_ = CurrentFolder();
    // The lambda reads the preferences each time it is called, so port and speed changes made
    // later still reach the engine.
    clone_.SetLinkSettingsSource([this] { return LinkSettingsOf(prefs_); });
    clone_.SetIdentificationCheck(&AppControllerBase::OnIdentification, this);
    clone_.SetImageCheck(&AppControllerBase::OnImageCheck, this);
    // The choice index is created before the dispatcher because the dispatcher keeps a reference
    // to it.
    choices_ = std::make_unique<ChoiceIndex>(&text_);
    dispatcher_ = std::make_unique<CellDispatcher>(*this, text_, *choices_);
    ImageHistory::Hooks undoHooks;
    // When an undo or redo crosses a model change, the model, its initial image, the stored
    // preference and the tree are restored together, in that order, so the tree is built for the
    // restored model.
    undoHooks.restoreModel = [this](ModelType model) {
        doc_.model = model;
        LoadInitialImage(model);
        prefs_.modelType = static_cast<uint8_t>(model);
        BuildTree();
    };
    undoHooks.restored = [this] { AfterImageEdited(); };
    // The history is built only after its hooks are filled, and it is given the document it
    // watches.
    editHistory_ = std::make_unique<ImageHistory>(doc_, std::move(undoHooks));
    periodic_.SetHandler(&AppControllerBase::OnPeriodic, this);
    // The listener is registered last, after every member a notification handler may touch exists.
    hub_.AddListener(&AppControllerBase::OnNotification, this);
}

AppControllerBase::~AppControllerBase() {
    // Ticks stop and the listener is removed before the UI link is cut, so no callback reaches the
    // object while it is being torn down.
    periodic_.Stop();
    hub_.RemoveListener(&AppControllerBase::OnNotification, this);
    clone_.SetUi(nullptr);
}

void AppControllerBase::SetIdentification() {
    // The base class knows no product codes; with both at zero, AcceptCloneHeader accepts only a
    // header of model 0 and revision 0.
    modelCode_ = 0;
    mapRevision_ = 0;
}

std::string AppControllerBase::Title() { return text_.GetText("GI_Sys_AppTitle"); }

void AppControllerBase::Tell(const std::string& text, PromptIcon icon) {
    AppPrompt().Ask(text, Title(), icon, PromptButtons::Ok);
}

bool AppControllerBase::Confirm(const std::string& text) {
    return AppPrompt().Ask(text, Title(), PromptIcon::Warning, PromptButtons::OkCancel) == PromptAnswer::Ok;
}

// A zero-delay single shot runs fn once control is back in the Qt event loop; with guard_ as the
// context object, a pending call is dropped if guard_ is destroyed first.
void AppControllerBase::Later(std::function<void()> fn) { QTimer::singleShot(0, &guard_, std::move(fn)); }

void AppControllerBase::BuildMainWindow(AppWindow& window, const std::vector<std::string>&) {
    window_ = &window;
    // Stored model preferences above 5 fall back to 0, since only six model types exist.
    if (prefs_.modelType > 5) prefs_.modelType = 0;
    doc_.model = ModelFromInt(prefs_.modelType);
    LoadInitialImage(doc_.model);
    // Startup builds a fresh, saved document from the model's initial image, with an empty history
    // and the same image as comparison baseline.
    doc_.working.Assign(doc_.initial);
    doc_.fileName.clear();
    MarkSaved();
    editHistory_->Reset();
    window.CloseSheet();
    compare_.Assign(doc_.initial);
    clone_.SetUi(window.CloneWindowSide());
    window.BuildControls();
    window.SetToolBarVisible(prefs_.toolbarVisible != 0);
    hub_.SendNow(kNoteStateChanged, this, 0);
    BuildTree();
    // The self check: every image must hold the whole 16 KiB map and its end byte.
    if (imageCapacity_ < 0x4001) FatalStop("Self Check Error.\nEEPROM Map is too large.");
    // The periodic task starts only after the window is built, because PeriodicTick reopens sheets
    // through window_.
    periodic_.SetInterval(kPeriodMs);
    window.ShowWindow();
    RefreshCaption();
}

void AppControllerBase::BuildTree() {
    // Calls made before BuildMainWindow or after WindowClosed do nothing.
    if (window_ == nullptr) return;
    window_->RebuildTree();
    // The warning check runs at once here rather than after the usual delay; the image-replaced
    // notice that follows makes OnNotification reapply the model branches.
    RunWarningCheck(nullptr, nullptr);
    window_->CloseSheet();
    hub_.SendNow(kNoteImageReplaced, this, 0);
    window_->SelectFirstNode();
}

bool AppControllerBase::CheckImage(const EepromImage& image, bool checkSignatures) {
    return ::CheckImage(image, checkSignatures);
}

void AppControllerBase::RunWarningCheck(int* errors, int* warnings) {
    // Outputs are zeroed first, so callers see no errors and no warnings when no check hook is
    // installed; either pointer may be null.
    if (errors) *errors = 0;
    if (warnings) *warnings = 0;
    if (hooks_.warningCheck) hooks_.warningCheck(errors, warnings);
}

void AppControllerBase::LoadInitialImage(ModelType model) { ::LoadInitialImage(doc_, model); }

bool AppControllerBase::AcceptCloneHeader(int modelCode, int revision, FileError& error) {
    // The model is tested first, so a header wrong in both fields reports FileError::Model.
    if (modelCode != modelCode_) {
        error = FileError::Model;
        return false;
    }
    if (revision != mapRevision_) {
        error = FileError::Extra;
        return false;
    }
    error = FileError::None;
    return true;
}

// --- document

std::string AppControllerBase::DisplayedName() const {
    // An unnamed document shows as lastFolder_ plus "Untitled", e.g. "/home/x/Untitled"; this name
    // also feeds the same-file test and the suggested save names.
    return doc_.fileName.empty() ? lastFolder_ + "Untitled" : doc_.fileName;
}

// Example result: "radio.dat* - " followed by the application title.
std::string AppControllerBase::Caption() const {
    // A star behind the name tells unsaved changes at a glance.
    return FilePart(DisplayedName()) + (doc_.modified ? "*" : "") + " - " +
           const_cast<TextStore&>(text_).GetText("GI_Sys_AppTitle");
}

void AppControllerBase::RefreshCaption() {
    if (window_ != nullptr) window_->SetCaption(Caption());
}

void AppControllerBase::MarkSaved() {
    ::MarkSaved(doc_);
    RefreshCaption();
}

void AppControllerBase::UpdateModified() {
    // The flag is only ever set here, never cleared; MarkSaved clears it. The early return avoids
    // comparing the images again once the flag is set.
    if (doc_.modified) return;
    if (doc_.working.Differs(doc_.saved)) {
        doc_.modified = true;
        RefreshCaption();
    }
}

void AppControllerBase::CellActionDone(const CellContext& ctx, int popupCommand, int rows) {
    // Named only when there is a step to name: most calls change nothing.
    if (editHistory_->Changed() && editHistory_->Record(DescribeCellAction(ctx, popupCommand, rows)))
        RefreshCaption();
}

std::string AppControllerBase::DescribeCellAction(const CellContext& ctx, int popupCommand, int rows) {
    // The cell the action was about: for a pop-up command the one it was opened on.
    const CellContext& cell = ctx.link != nullptr && ctx.definition != nullptr &&
                                      ctx.definition->category == ct::CT_PopupMenu
                                  ? *ctx.link
                                  : ctx;
    // Only a channel cell, or the cell a pop-up was opened on, gets "channel" wording.
    const bool channel = cell.definition != nullptr && cell.definition->category == ct::CT_Mch;
    if (popupCommand != 0) {
        const char* verb = "Edit";
        switch (popupCommand) {
            case cl::CL_PMenu_Paste: verb = "Paste"; break;
            case cl::CL_PMenu_CarryUp: verb = "Carry up"; break;
            case cl::CL_PMenu_CarryDown: verb = "Carry down"; break;
            case cl::CL_PMenu_Clear: verb = "Clear"; break;
            case cl::CL_PMenu_Delete: verb = "Delete"; break;
            case cl::CL_PMenu_Insert: verb = "Insert"; break;
            default: break;
        }
        // Example: Delete with rows 3 on a channel cell gives "Delete 3 channels"; rows 0 is
        // counted as 1 and gives "Delete 1 row"; an unlisted command gives "Edit".
        if (rows < 1) rows = 1;
        const std::string noun = channel ? "channel" : "row";
        return std::string(verb) + " " + std::to_string(rows) + " " + noun + (rows == 1 ? "" : "s");
    }
    // Without a window or a heading the step is named "Edit"; channel indexes are zero-based, so
    // index 4 adds " of channel 5".
    std::string name = window_ != nullptr ? window_->CellHeading(cell) : std::string();
    if (name.empty()) name = "Edit";
    if (channel && cell.definition != nullptr) name += " of channel " + std::to_string(cell.definition->index + 1);
    return name;
}

void AppControllerBase::CompareWithFile() {
    if (window_ == nullptr) return;
    std::string path;
    if (!window_->ChooseOpenFile(lastFolder_, text_.GetLine("GI_Sys_Dialog_FOpen", 0),
                                 text_.GetLine("GI_Sys_Dialog_FOpen", 1), path))
        return;
    CompareWithFile(path);
}

bool AppControllerBase::CompareWithFile(const std::string& path) {
    // Finishing the open cell edit first makes the working image complete before it is compared.
    hub_.SendNow(kNoteFinishEditing, this, 0);
    EepromImage other;
    if (!ReadComparedFile(path, other)) return false;
    CompareWorkingWith(other, FilePart(path));
    return true;
}

bool AppControllerBase::ReadComparedFile(const std::string& path, EepromImage& image) {
    // The image is sized to the capacity before reading, like an opened file.
    image.Resize(imageCapacity_);
    // The reader reports its own failures; the document is not touched.
    if (OpenCloneDataFile(path, image, true, [this](const EepromImage& i) { return CheckImageExtra(i); }) !=
        FileError::None)
        return false;
    const ModelType model = ModelOfImage(image);
    // Only a successful read reaches the model test; a file of another model is refused with a
    // warning and returns false.
    if (model != doc_.model) {
        Tell(FormatArgs("'%s' is a file of another model (%s). Only a file of the current model compares "
                        "setting by setting.",
                        {FilePart(path), text_.GetLine("GI_AppInd_Model", static_cast<int>(model))}),
             PromptIcon::Warning);
        return false;
    }
    // Normalised as an opened file is, so that only real settings differ.
    PrepareImage(image);
    return true;
}

void AppControllerBase::CompareWorkingWith(const EepromImage& image, const std::string& source) {
    // The compared image becomes compare_ and is the "before" side; the working image is the
    // "after" side of the list.
    compare_.Assign(image);
    if (window_) window_->SetBusyCursor(true);
    differences_ = CompareImages(text_, doc_.model, compare_, doc_.working, makerMode_);
    if (window_) window_->SetBusyCursor(false);
    if (window_) window_->ShowComparison(source, differences_);
}

void AppControllerBase::CompareTwoFiles() {
    if (window_ == nullptr) return;
    const std::string extension = text_.GetLine("GI_Sys_Dialog_FOpen", 0);
    const std::string filter = text_.GetLine("GI_Sys_Dialog_FOpen", 1);
    std::string oldPath, newPath;
    if (!window_->ChooseOpenFile(lastFolder_, extension, filter, oldPath)) return;
    // The second dialog starts in the first file's folder, or in lastFolder_ when that path holds
    // no '/'.
    if (!window_->ChooseOpenFile(FolderOf(oldPath).empty() ? lastFolder_ : FolderOf(oldPath), extension, filter,
                                 newPath))
        return;
    CompareTwoFiles(oldPath, newPath);
}

bool AppControllerBase::CompareTwoFiles(const std::string& oldPath, const std::string& newPath) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    // Both of the document's model: the list's lines go to the cells of its sheets.
    EepromImage before, after;
    // Neither compare_ nor the working image is touched; if the first file fails, the second is
    // not read.
    if (!ReadComparedFile(oldPath, before) || !ReadComparedFile(newPath, after)) return false;
    if (window_) window_->SetBusyCursor(true);
    differences_ = CompareImages(text_, doc_.model, before, after, makerMode_);
    if (window_) window_->SetBusyCursor(false);
    if (window_) window_->ShowFileComparison(FilePart(oldPath), FilePart(newPath), differences_);
    return true;
}

// Full refresh after a change that can touch many cells at once, such as an undo restore or an
// import: caption, channel tree, bank views, a delayed warning check, a queued repaint, then menus
// and toolbars through the state-changed notice.
void AppControllerBase::AfterImageEdited() {
    RefreshCaption();
    RebuildChannelTree();
    RefreshBankViews();
    RequestWarningCheck();
    hub_.Post(kNoteRepaintAll, nullptr, 0);
    hub_.SendNow(kNoteStateChanged, this, 0);
}

namespace {
constexpr char kCsvExtension[] = "csv";
constexpr char kCsvFilter[] = "CSV files (*.csv);;All files (*)";
// A message lists this many refused rows; the rest are counted.
constexpr size_t kRefusalsShown = 20;
}  // namespace

void AppControllerBase::ExportChannels() {
    if (window_ == nullptr) return;
    std::string name = FilePart(DisplayedName());
    const size_t dot = name.rfind('.');
    // Only a dot after the first character counts as an extension: "radio.dat" suggests
    // "radio.csv", ".cfg" suggests ".cfg.csv", and "Untitled" suggests "Untitled.csv".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    std::string path;
    if (!window_->ChooseSaveFile(lastFolder_, name + "." + kCsvExtension, kCsvExtension, kCsvFilter, path)) return;
    ExportChannels(path);
}

bool AppControllerBase::ExportChannels(const std::string& path) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    // The working image is exported; the finish-editing notice just before puts an open cell edit
    // into it.
    const std::string text = ChannelCsvText(doc_.working, doc_.model);
    // Written whole or not at all: a failed write keeps the old file.
    QSaveFile file(QString::fromStdString(path));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so open, short
    // write or commit failure all leave the old file and return false after telling.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        Tell(FormatArgs("Cannot write '%s'.", {FilePart(path)}), PromptIcon::Error);
        return false;
    }
    return true;
}

void AppControllerBase::ImportChannels() {
    if (window_ == nullptr) return;
    std::string path;
    if (!window_->ChooseOpenFile(lastFolder_, kCsvExtension, kCsvFilter, path)) return;
    ImportChannels(path);
}

bool AppControllerBase::ImportChannels(const std::string& path) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    std::vector<std::string> lines;
    // Each read outcome is handled; only Ok goes on to the import.
    switch (ReadCsvLines(path, lines)) {
        case CsvRead::Ok: break;
        case CsvRead::CannotOpen:
            Tell(FormatArgs("Cannot open '%s'.", {FilePart(path)}), PromptIcon::Error);
            return false;
        case CsvRead::TooLarge:
            Tell(FormatArgs("'%s' is not a channel list (lines too long or too many).", {FilePart(path)}),
                 PromptIcon::Error);
            return false;
    }
    // Typed into a copy: the document only ever sees a complete import.
    ModelDocument scratch = doc_;
    std::vector<CsvRefusal> refusals;
    {
        CellTypist typist(scratch, text_);
        if (window_) window_->SetBusyCursor(true);
        refusals = ImportChannelCsv(typist, lines);
        if (window_) window_->SetBusyCursor(false);
    }
    if (!refusals.empty()) {
        // With 25 refused rows the message lists the first 20 lines, then "... and 5 more."
        std::string text = FormatArgs("Nothing was imported: %s row(s) of '%s' were refused.",
                                      {std::to_string(refusals.size()), FilePart(path)});
        for (size_t i = 0; i < refusals.size() && i < kRefusalsShown; ++i)
            text += "\nLine " + std::to_string(refusals[i].line) + ": " + refusals[i].reason;
        if (refusals.size() > kRefusalsShown)
            text += "\n... and " + std::to_string(refusals.size() - kRefusalsShown) + " more.";
        Tell(text, PromptIcon::Warning);
        return false;
    }
    // A change not yet recorded stays its own step, apart from the import.
    if (editHistory_->Record("Edit")) UpdateModified();
    // An import that changes nothing succeeds without adding a step or marking the document.
    if (!scratch.working.Differs(doc_.working)) return true;
    doc_.working.Assign(scratch.working);
    // Recording after the assignment makes the whole import one undo step.
    editHistory_->Record("Import channels");
    UpdateModified();
    AfterImageEdited();
    return true;
}

void AppControllerBase::CompareWithRadio() {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    // A busy engine makes the command do nothing; the document is not asked about since comparing
    // does not replace it.
    if (clone_.IsBusy()) return;
    StartIdentifiedRead(&AppControllerBase::OnCompareReadDone);
}

void AppControllerBase::OnCompareReadDone(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    // A failed read changes nothing here.
    if (result.code != clonecode::kOk) return;  // reported as for a read; nothing changes
    // The image is copied into a shared pointer so the deferred lambda owns it after the engine's
    // result is gone, and it is sized to the capacity like a file image.
    auto received = std::make_shared<EepromImage>();
    received->Assign(result.image);
    if (received->Size() != c->imageCapacity_) received->Resize(c->imageCapacity_);
    // After the engine has finished: the answer may ask or open a window.
    c->Later([c, received] {
        // A radio of another model is refused with a warning; otherwise it is normalised like a
        // file and compared with "the radio" as source.
        const ModelType model = ModelOfImage(*received);
        if (model != c->doc_.model) {
            c->Tell(FormatArgs("The radio holds a memory of another model (%s). Only a radio of the current "
                               "model compares setting by setting.",
                               {c->text_.GetLine("GI_AppInd_Model", static_cast<int>(model))}),
                    PromptIcon::Warning);
            return;
        }
        c->PrepareImage(*received);
        c->CompareWorkingWith(*received, "the radio");
    });
}

void AppControllerBase::UndoEdit() {
    // The open cell edit is finished first so it is part of the history before the stack moves;
    // the history's restored hook then refreshes the views.
    hub_.SendNow(kNoteFinishEditing, this, 0);
    editHistory_->Stack().undo();
}

void AppControllerBase::RedoEdit() {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    editHistory_->Stack().redo();
}

// Yes means "go on": it is returned at once when nothing is modified and after a successful save;
// No skips saving; Cancel covers the cancel button, a closed prompt, a cancelled dialog and a
// failed save.
SaveAnswer AppControllerBase::AskSaveChanges(bool sameFile) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    UpdateModified();
    if (!doc_.modified) return SaveAnswer::Yes;
    const std::string text = sameFile ? text_.GetText("GI_Mess_Confirm_WriteAnother")
                                      : FormatArgs(text_.GetText("GI_Mess_Confirm_WriteFile"),
                                                   {FilePart(DisplayedName())});
    const PromptAnswer a = AppPrompt().Ask(text, Title(), PromptIcon::Warning, PromptButtons::YesNoCancel);
    if (a == PromptAnswer::No) return SaveAnswer::No;
    if (a != PromptAnswer::Yes) return SaveAnswer::Cancel;
    // For an unnamed document, or when the file about to be opened is the one shown, Yes leads to
    // Save As instead of writing over the named file.
    const bool saved = (doc_.fileName.empty() || sameFile) ? SaveAs() : SaveToFile(doc_.fileName);
    return saved ? SaveAnswer::Yes : SaveAnswer::Cancel;
}

void AppControllerBase::FileNew() {
    // The document keeps its model and returns to that model's initial image; the image-replaced
    // notice goes out whether or not the user cancelled.
    if (AskSaveChanges(false) != SaveAnswer::Cancel) {
        doc_.working.Assign(doc_.initial);
        doc_.fileName.clear();
        MarkSaved();
        editHistory_->Reset();
        if (window_) window_->CloseSheet();
    }
    hub_.SendNow(kNoteImageReplaced, this, 0);
}

void AppControllerBase::FileOpen() {
    if (window_ == nullptr) return;
    std::string path;
    if (!window_->ChooseOpenFile(lastFolder_, text_.GetLine("GI_Sys_Dialog_FOpen", 0),
                                 text_.GetLine("GI_Sys_Dialog_FOpen", 1), path))
        return;
    OpenFile(path);
}

bool AppControllerBase::OpenFile(const std::string& path) {
    // Same-file detection compares against DisplayedName, so an unnamed document compares its
    // "Untitled" path.
    const bool sameFile = RecentFileList::SameFile(path, DisplayedName());
    // The save question comes before reading; Cancel leaves everything unchanged.
    if (AskSaveChanges(sameFile) == SaveAnswer::Cancel) return false;
    EepromImage scratch;
    scratch.Resize(imageCapacity_);
    if (window_) window_->SetBusyCursor(true);
    // Header, data lines, the strict image check and the coverage of the
    // map its 256-channel bit names; the reader reports its own failures
    // and leaves the document alone.
    const FileError e = OpenCloneDataFile(path, scratch, true, [this](const EepromImage& image) {
        return CheckImageExtra(image);
    });
    if (window_) window_->SetBusyCursor(false);
    // Document state changes only after a successful read; a failed read leaves the name, folder
    // and image as they were.
    if (e != FileError::None) return false;
    const std::string absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    lastFolder_ = FolderOf(absolute);
    doc_.fileName = absolute;
    prefs_.recentFiles.AddFront(absolute);
    AdoptImage(scratch);
    // Marking saved after adopting makes the adopted image the new saved baseline, and the history
    // is cleared so undo cannot return to the previous file.
    MarkSaved();
    editHistory_->Reset();
    if (window_) window_->CloseSheet();
    hub_.SendNow(kNoteImageReplaced, this, 0);
    return true;
}

void AppControllerBase::FileSave() {
    if (doc_.fileName.empty()) SaveAs();
    else SaveToFile(doc_.fileName);
}

bool AppControllerBase::SaveAs() {
    if (window_ == nullptr) return false;
    std::string path;
    if (!window_->ChooseSaveFile(lastFolder_, FilePart(DisplayedName()), text_.GetLine("GI_Sys_Dialog_FOpen", 0),
                                 text_.GetLine("GI_Sys_Dialog_FOpen", 1), path))
        return false;
    return SaveToFile(path);
}

bool AppControllerBase::SaveToFile(const std::string& path) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    // The working image is normalised before writing, and the history is resynchronised so this
    // normalisation does not show up as a user edit.
    PrepareImage(doc_.working);
    editHistory_->Resync();
    if (window_) window_->SetBusyCursor(true);
    const FileError e = SaveCloneDataFile(path, doc_.working, doc_.model, true);
    if (window_) window_->SetBusyCursor(false);
    if (e != FileError::None) return false;
    const std::string absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    // Only a successful write updates the folder, the name, the recent list and the saved state.
    lastFolder_ = FolderOf(absolute);
    doc_.fileName = absolute;
    prefs_.recentFiles.AddFront(absolute);
    MarkSaved();
    return true;
}

void AppControllerBase::OpenRecent(int n) {
    const std::string path = prefs_.recentFiles.At(n);
    // An empty entry, such as an unused slot, is ignored.
    if (!path.empty()) OpenFile(path);
}

std::string AppControllerBase::RecentFile(int n) const {
    // The display form is built relative to lastFolder_.
    return const_cast<RecentFileList&>(prefs_.recentFiles).DisplayForm(n, lastFolder_);
}

int AppControllerBase::FontSize() const { return prefs_.fontPercentage; }
bool AppControllerBase::ToolBarShown() const { return prefs_.toolbarVisible != 0; }
int AppControllerBase::Port() const { return prefs_.comPort; }

bool AppControllerBase::CanPrintCurrent() const {
    // Printing the current sheet needs a print hook, a window, an open sheet and that sheet's
    // consent.
    return hooks_.printCurrent && window_ != nullptr && window_->HasSheet() && window_->SheetCanPrint();
}

CellDialogs* AppControllerBase::DialogsFor(const CellContext&) {
    return window_ ? window_->Dialogs() : nullptr;
}

void AppControllerBase::PrintCurrent() {
    if (!CanPrintCurrent()) return;
    hub_.SendNow(kNoteFinishEditing, this, 0);
    hooks_.printCurrent();
}

void AppControllerBase::PrintAll() {
    // Without a hook the user is told and no edit is finished.
    if (!hooks_.printAll) {
        Tell("Printing is not available yet.", PromptIcon::Information);
        return;
    }
    hub_.SendNow(kNoteFinishEditing, this, 0);
    hooks_.printAll();
}

void AppControllerBase::Exit() {
    if (window_) window_->RequestClose();
}

bool AppControllerBase::QueryClose() {
    // A disabled window refuses closing; otherwise the window closes unless the save question is
    // cancelled.
    if (window_ != nullptr && !window_->IsEnabled()) return false;
    return AskSaveChanges(false) != SaveAnswer::Cancel;
}

void AppControllerBase::WindowClosed() {
    // window_ is cleared last; after this every window_ test in the controller short-circuits.
    periodic_.SetInterval(-1);
    if (window_) window_->CloseSheet();
    clone_.SetUi(nullptr);
    window_ = nullptr;
}

void AppControllerBase::SetFontSize(int percent) {
    prefs_.fontPercentage = percent;
    if (window_) window_->CloseSheet();  // the periodic task opens it again in the new size
}

void AppControllerBase::ToggleToolBar() {
    // The preference is stored as 0 or 1 and applied to the window at once.
    prefs_.toolbarVisible = prefs_.toolbarVisible ? 0 : 1;
    if (window_) window_->SetToolBarVisible(prefs_.toolbarVisible != 0);
}

void AppControllerBase::SelectPort(int port) {
    prefs_.comPort = port;
    // The state-changed notice makes OnNotification refresh menus and toolbars.
    hub_.SendNow(kNoteStateChanged, this, 0);
}

bool AppControllerBase::HighSpeed() const { return prefs_.comSpeedHigh != 0; }

void AppControllerBase::SetHighSpeed(bool on) {
    // Read by the clone procedures when an operation starts.
    prefs_.comSpeedHigh = on ? 1 : 0;
    hub_.SendNow(kNoteStateChanged, this, 0);
}

void AppControllerBase::PortDialog() {
    if (!hooks_.portDialog) {
        Tell("The port selection dialog is not available yet. Choose port 1 to 4 in the Port menu.",
             PromptIcon::Information);
        return;
    }
    hooks_.portDialog();
}

// Posted rather than sent, so the About box opens from OnNotification after the current handler
// returns.
void AppControllerBase::About() { hub_.Post(kNoteAbout, this, 0); }

void AppControllerBase::HelpContents(const std::string& helpFile) {
    if (window_) window_->OpenHelp(helpFile);
}

void AppControllerBase::CallSheet(const std::string& reference) {
    if (window_) window_->OpenSheet(reference);
}

// Edits only start the delay timer; PeriodicTick runs the check once the timer has run out.
void AppControllerBase::RequestWarningCheck() { pendingWarningCheck_.Start(kWarningDelayMs); }

void AppControllerBase::RebuildChannelTree() {
    if (window_) window_->ApplyModelBranches();
}

void AppControllerBase::RefreshBankViews() {
    // Both are posted, so the bank views redraw after the current edit has finished.
    hub_.Post(kNoteBankIcons, this, 0);
    hub_.Post(kNoteBankTitle, this, 0);
}

void AppControllerBase::RequestMakerMode() {
    // Maker mode can only be turned on, and only after the caution is confirmed; the tree is
    // rebuilt once it is on.
    if (makerMode_) return;
    if (!Confirm(text_.GetMessage("GI_Mess_Maker_Caution"))) return;
    makerMode_ = true;
    BuildTree();
    if (window_) window_->ShowMakerPanel(text_.GetText("GI_StatusPanel_Maker"));
}

void AppControllerBase::ChangeModelTo(ModelType model, bool interactive) {
    hub_.SendNow(kNoteFinishEditing, this, 0);
    // A change that replaces or cuts the document must not lose unsaved work
    // silently: the model questions do not offer to save it.
    const bool replaces = model != doc_.model;
    // A non-interactive change skips the save question; choosing the current model skips it too.
    if (interactive && replaces && AskSaveChanges(false) == SaveAnswer::Cancel) return;
    const ModelChange change = ::ChangeModel(doc_, model, interactive);
    // Only a completed change updates the preference, the history and the tree.
    if (change != ModelChange::Changed) return;
    prefs_.modelType = static_cast<uint8_t>(doc_.model);
    std::string modelName = text_.GetLine("GI_AppInd_Model", static_cast<int>(doc_.model));
    // A model name written in parentheses loses them, so "(X)" records the step "Change model to
    // X".
    if (modelName.size() >= 2 && modelName.front() == '(' && modelName.back() == ')')
        modelName = modelName.substr(1, modelName.size() - 2);
    editHistory_->Record("Change model to " + modelName);
    RefreshCaption();
    BuildTree();
}

void AppControllerBase::AfterImageReplaced() {
    if (window_) window_->CloseSheet();
    hub_.SendNow(kNoteImageReplaced, this, 0);
}

void AppControllerBase::PeriodicTick() {
    // A change that reached the image outside a cell call still becomes a step.
    if (editHistory_->Record("Edit")) UpdateModified();
    // A sheet closed on purpose, e.g. after a font size change, is reopened here while the window
    // is shown.
    if (window_ != nullptr && !window_->HasSheet() && window_->IsShown()) window_->ReopenSheet();
    // The delayed warning check runs once per expiry, and the timer stops before the check runs.
    if (pendingWarningCheck_.IsRunning() && pendingWarningCheck_.HasRunOut()) {
        pendingWarningCheck_.Stop();
        RunWarningCheck(nullptr, nullptr);
        hub_.Post(kNoteWarningRan, this, 0);
    }
    if (hooks_.printTick) hooks_.printTick();
}

void AppControllerBase::OnPeriodic(void* self, cmcTask&) { static_cast<AppControllerBase*>(self)->PeriodicTick(); }

void AppControllerBase::OnNotification(void* self, const Notification& n) {
    auto* c = static_cast<AppControllerBase*>(self);
    switch (n.id) {
        case kNoteStateChanged:
            // One state-changed notice fans out at once into menu and toolbar updates.
            c->hub_.SendNow(kNoteMenus, c, 0);
            c->hub_.SendNow(kNoteToolBars, c, 0);
            break;
        case kNoteAbout:
            if (c->window_) c->window_->ShowAbout();
            break;
        case kNoteStatus:
            if (c->window_) {
                // For status messages the sender pointer carries a number rather than an object,
                // and a missing text becomes an empty string.
                c->window_->SetStatusMessage(static_cast<unsigned>(reinterpret_cast<uintptr_t>(n.sender)),
                                             static_cast<unsigned>(n.value), n.Text() ? n.Text() : "");
            }
            break;
        case kNoteCompare:
            // The comparison baseline becomes a copy of the current working image.
            c->compare_.Assign(c->doc_.working);
            break;
        case kNoteImageReplaced:
            if (c->window_) c->window_->ApplyModelBranches();
            break;
        default:
            break;
    }
}

// --- clone commands

void AppControllerBase::OnIdentification(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    // The identity is reset before each check, so data from an earlier radio never carries over.
    c->identity_ = RadioIdentity();
    CheckIdentification(result, {c->modelCode_, c->mapRevision_, c->makerMode_}, c->identity_);
    // The information block is decoded only when the result is still kOk after the check.
    if (result.code == clonecode::kOk) {
        c->cloneInfo_ = DecodeCloneInfo(c->identity_);
        c->hasCloneInfo_ = true;
    }
}

void AppControllerBase::OnImageCheck(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    // Strict image check first, then the extra check, so a damaged image reports kBadImage even
    // when the extra check would also fail.
    if (result.code != clonecode::kOk) return;
    if (!c->CheckImage(result.image, true)) result.code = clonecode::kBadImage;
    else if (!c->CheckImageExtra(result.image)) result.code = clonecode::kImageTooNew;
}

void AppControllerBase::CloneRead() {
    // A read replaces the document, so unsaved work is settled first.
    if (AskSaveChanges(false) == SaveAnswer::Cancel) return;
    if (clone_.IsBusy()) return;
    StartIdentifiedRead(&AppControllerBase::OnReadDone);
}

void AppControllerBase::StartIdentifiedRead(CloneProcedures::Callback done) {
    identity_ = RadioIdentity();
    // The final callback is kept in readDone_ and used only after identification succeeds.
    readDone_ = done;
    clone_.SetCodes(modelCode_, 0);
    clone_.StartInfo(&AppControllerBase::OnIdentifiedForRead, this);
}

void AppControllerBase::OnIdentifiedForRead(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    // The engine has already reported a failure, so a failed identification ends the chain here.
    if (result.code != clonecode::kOk) return;  // already reported (or cancelled)
    // The engine is still finishing this operation: start the read afterwards.
    c->Later([c] {
        // The engine is tested for busy again because another operation may have started before
        // the deferred call ran.
        if (c->clone_.IsBusy()) return;
        c->clone_.SetImageSize(c->doc_.working.Size());
        // The ranges come from the identity filled in by OnIdentification during this operation.
        c->clone_.StartRead(ChooseReadRanges(c->identity_), c->readDone_, c);
    });
}

void AppControllerBase::OnReadDone(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    // A failed read leaves the document untouched.
    if (result.code != clonecode::kOk) return;  // the image stays as it was
    EepromImage received;
    received.Assign(result.image);
    if (received.Size() != c->imageCapacity_) received.Resize(c->imageCapacity_);
    // The read image counts as modified and unnamed, so closing or a new file asks about saving,
    // and the history is cleared since the previous document is gone.
    c->AdoptImage(received);
    c->editHistory_->Reset();
    c->doc_.modified = true;
    c->doc_.fileName.clear();
    c->RefreshCaption();
    c->AfterImageReplaced();
}

void AppControllerBase::CloneInformation() {
    // Identification only: no image is read, and the window shows the stored identity later.
    if (clone_.IsBusy()) return;
    identity_ = RadioIdentity();
    clone_.SetCodes(modelCode_, 0);
    clone_.StartInfo(&AppControllerBase::OnInfoDone, this);
}

void AppControllerBase::OnInfoDone(void* self, CloneResult& result) {
    auto* c = static_cast<AppControllerBase*>(self);
    if (result.code != clonecode::kOk) return;
    // Deferred so the window opens after the engine has finished the operation.
    c->Later([c] {
        if (c->window_) c->window_->ShowCloneInformation();
    });
}

// --- the product

AppController::AppController(Preferences& preferences, TextStore& text, NotificationHub& hub)
    : AppControllerBase(preferences, text, hub, 16385) {
    // Beside the program in a build, in ../share/ktr3300/ when installed.
    text_.SetSourceFile(OverlayFileName());
    // Qualified call so the product's codes are set here in the constructor.
    AppController::SetIdentification();
}

AppController::~AppController() = default;

void AppController::SetIdentification() {
    modelCode_ = kCloneFileModelCode;
    mapRevision_ = kCloneFileMapRevision;
}

void AppController::BuildMainWindow(AppWindow& window, const std::vector<std::string>& args) {
    AppControllerBase::BuildMainWindow(window, args);
    // The maker-mode switch is matched without regard to case in every argument, the program's own
    // name included.
    for (const std::string& a : args) {
        std::string lower = a;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower == "/kvzmtqa") RequestMakerMode();
    }
    // A clone data file named on the command line (the first existing
    // regular file after the program) is opened.
    for (size_t i = 1; i < args.size(); ++i) {
        QFileInfo info(QString::fromStdString(args[i]));
        if (info.isFile()) {
            OpenFile(args[i]);
            break;
        }
    }
}

void AppController::BuildTree() {
    AppControllerBase::BuildTree();
    // The model name is appended after the base class has built the tree.
    if (window_) window_->AppendModelName(FormatArgs("%s", {text_.GetLine("GI_AppInd_Model", static_cast<int>(doc_.model))}));
}

void AppController::AdoptImage(const EepromImage& image) {
    const ModelType before = doc_.model;
    ::AdoptImage(doc_, image);
    if (doc_.model != before) {
        prefs_.modelType = static_cast<uint8_t>(doc_.model);
        BuildTree();
    }
}

// Files, radio images and saved images are all normalised against the current model's initial
// image.
void AppController::PrepareImage(EepromImage& image) { ::PrepareImage(image, doc_.initial, doc_.model); }

void AppController::RunWarningCheck(int* errors, int* warnings) {
    AppControllerBase::RunWarningCheck(errors, warnings);
    // 27 and 26 match kNoteBankIcons and kNoteBankTitle, so each warning check refreshes the bank
    // views.
    hub_.Post(27, this, 0);
    hub_.Post(26, this, 0);
}

bool AppController::AcceptCloneHeader(int modelCode, int revision, FileError& error) {
    // The product's own model code is also accepted with the older map revision; every other
    // header goes to the base rules.
    if (modelCode == modelCode_ && revision == kCloneFileOldMapRevision) {
        error = FileError::None;
        return true;
    }
    return AppControllerBase::AcceptCloneHeader(modelCode, revision, error);
}

void AppController::KeyHook(char c) {
    typed_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // Only the last seven typed characters are kept, lowercased: after nine keys the first two are
    // gone, so the sequence is found wherever it ends.
    if (typed_.size() > 7) typed_.erase(0, typed_.size() - 7);
    if (typed_ == "kvzmtqa") RequestMakerMode();
}

void AppController::CloneWrite() {
    // 21 is kNoteFinishEditing, so the open cell edit is part of the image that gets checked and
    // written.
    hub_.SendNow(21, this, 0);
    int errors = 0, warnings = 0;
    // The refusals come in this order: data errors, no used channel, a busy engine, the maker
    // caution, then the final confirmation.
    RunWarningCheck(&errors, &warnings);
    if (errors > 0) {
        Tell(text_.GetMessage("GI_Mess_DataError"), PromptIcon::Error);
        return;
    }
    if (!HasUsedChannel(doc_.working, doc_.model)) {
        Tell(text_.GetMessage("GI_AppMess_CloneErr_NoActualCh"), PromptIcon::Error);
        return;
    }
    if (Clone().IsBusy()) return;
    if (makerMode_ && !Confirm(text_.GetMessage("GI_Mess_Maker_Caution"))) return;
    if (!Confirm(text_.GetMessage("GI_Mess_Confirm_CloneWrite"))) return;
    Identity() = RadioIdentity();
    Clone().SetCodes(modelCode_, 0);
    Clone().StartInfo(&AppController::OnWriteInfo, this);
}

void AppController::OnWriteInfo(void* self, CloneResult& result) {
    auto* c = static_cast<AppController*>(self);
    const bool identified = result.code == clonecode::kOk;
    // A cancelled identification always stops; a failed one stops unless maker mode is on, which
    // goes on without an identity.
    if (result.code == clonecode::kCancelled) return;
    if (!identified && !c->makerMode_) return;  // already reported
    c->Later([c, identified] { c->ContinueWrite(identified); });
}

void AppController::ContinueWrite(bool identified) {
    // The model and identity decide whether the write may go ahead; a refusal is shown and nothing
    // is written.
    const WriteRefusal refusal = CheckWriteAllowed(doc_.model, Identity(), identified);
    if (refusal != WriteRefusal::None) {
        Tell(WriteRefusalMessage(refusal), PromptIcon::Error);
        return;
    }
    if (Clone().IsBusy()) return;
    Clone().SetImageSize(doc_.working.Size());
    PrepareImage(doc_.working);
    // In maker mode, byte 2 of the image is set from the identified radio's revision before
    // writing.
    if (makerMode_ && Identity().hasCodes) doc_.working.SetByte(2, Identity().RevisionHigh());
    // Resynchronised after normalisation and the byte 2 change, so neither becomes an undo step.
    EditHistory().Resync();
    const AddressRangeList writeRanges = ChooseWriteRanges(doc_.model, Identity(), makerMode_);
    // Backup and verify read what a read of this radio delivers; a radio
    // that did not identify itself (maker mode) has no such ranges.
    GuardedWriteOptions safety = WriteSafetyOf(prefs_);
    safety.readRanges = ChooseReadRanges(Identity());
    // Backup and verify are switched off when the radio was not identified, or when its read
    // ranges do not cover every write range.
    if (!identified || !RangesCover(safety.readRanges, writeRanges)) safety.backup = safety.verify = false;
    guardedWrite_.Start(doc_.working, writeRanges, safety, &AppController::OnWriteDone, this);
}

void AppController::OnWriteDone(void* self, const GuardedWriteResult& result) {
    auto* c = static_cast<AppController*>(self);
    // Failures have been told: the clone error, the backup or the verify message.
    if (result.code != clonecode::kOk) return;
    // On success the sheet is closed so it reopens from the written image, and the user is told.
    if (c->window_) c->window_->CloseSheet();
    c->Tell(c->text_.GetMessage("GI_Mess_CloneWrite_Succeeded"), PromptIcon::Information);
}
