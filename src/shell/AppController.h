#pragma once
// The single object behind the main window: the document (working,
// initial, saved and compare images, file name, modified mark, model,
// maker mode), every menu, tool-bar and tree command, the clone commands,
// the 50 ms periodic task and the hub listener. Widget-free: the window is
// reached through AppWindow, questions through the prompt interface.
//
// AppControllerBase is the framework with its overridable operations;
// AppController is this product's controller.
#include "base/OneShotTimer.h"
#include "base/Prompt.h"
#include "base/cmcTask.h"
#include "cells/CellHost.h"
#include "comm/CloneProcedures.h"
#include "comm/CloneSession.h"
#include "comm/GuardedWrite.h"
#include "radio/CloneFile.h"
#include "radio/RecordListBuffer.h"
#include "shell/ImageCompare.h"
#include "shell/ImageHistory.h"
#include "shell/Navigation.h"
#include "shell/RadioModel.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppWindow;
class CellDispatcher;
class ChoiceIndex;
class NotificationHub;
class Preferences;
class TextStore;
struct Notification;

// Features another part of the program supplies later (printing, the port
// dialog, the warning check list). Empty hooks leave the command disabled
// or tell the user it is not available yet.
struct AppHooks {
    std::function<void()> printCurrent;
    std::function<void()> printAll;
    std::function<void()> printTick;     // one sheet of a print-all job per periodic tick
    std::function<void()> portDialog;
    // Runs the warning check; fills the counts when given (null: not wanted).
    std::function<void(int* errors, int* warnings)> warningCheck;
};

// Decodes the radio's 39-byte information block (see the .cpp for the layout).
CloneInfo DecodeCloneInfo(const RadioIdentity& identity);

enum class SaveAnswer { Yes, No, Cancel };

class AppControllerBase : public CellHost {
public:
    static constexpr int kPeriodMs = 50;
    static constexpr int kWarningDelayMs = 250;

    AppControllerBase(Preferences& preferences, TextStore& text, NotificationHub& hub, int imageCapacity);
    ~AppControllerBase() override;
    AppControllerBase(const AppControllerBase&) = delete;
    AppControllerBase& operator=(const AppControllerBase&) = delete;

    // --- overridable operations, in slot order
    virtual void SetIdentification();
    // Loads the model's image and brings the window up (command-line
    // arguments from index 0, the program path).
    virtual void BuildMainWindow(AppWindow& window, const std::vector<std::string>& args);
    virtual void BuildTree();
    virtual bool CheckImage(const EepromImage& image, bool checkSignatures);
    virtual bool CheckImageExtra(const EepromImage&) { return true; }
    virtual void AdoptImage(const EepromImage&) {}
    virtual void PrepareImage(EepromImage&) {}
    virtual void RunWarningCheck(int* errors, int* warnings);
    virtual void LoadInitialImage(ModelType model);
    void CloneWrite() override {}
    virtual bool AcceptCloneHeader(int modelCode, int revision, FileError& error);
    virtual void KeyHook(char) {}

    // --- the window's side
    // The close query: false refuses (window disabled, Cancel, failed save).
    bool QueryClose();
    // The window is closing: stop the periodic task and forget the window.
    void WindowClosed();
    AppWindow* Window() const { return window_; }
    CellDispatcher& Dispatcher() { return *dispatcher_; }
    CloneProcedures& Clone() { return clone_; }
    SheetHistory& History() { return history_; }
    Preferences& Prefs() { return prefs_; }
    TextStore& Text() { return text_; }
    void SetHooks(AppHooks hooks) { hooks_ = std::move(hooks); }

    // --- the document
    ModelDocument& Document() { return doc_; }
    bool Modified() const { return doc_.modified; }
    const std::string& FileName() const { return doc_.fileName; }
    // lastFolder + "Untitled" when there is no file name, else the file name.
    std::string DisplayedName() const;
    // "name[*] - title": the file part of the displayed name, a star when modified.
    std::string Caption() const;
    const std::string& LastFolder() const { return lastFolder_; }
    void SetLastFolder(const std::string& folder) { lastFolder_ = folder; }
    const EepromImage& CompareImage() const { return compare_; }
    int ImageCapacity() const { return imageCapacity_; }
    int ModelCode() const { return modelCode_; }
    int MapRevision() const { return mapRevision_; }

    SaveAnswer AskSaveChanges(bool sameFile);
    bool OpenFile(const std::string& path);
    bool SaveToFile(const std::string& path);
    bool SaveAs();
    // Maker mode request: the caution question, then the maker tree and panel.
    void RequestMakerMode();
    // Interactive model change of the Model menu (questions first).
    void ChangeModelTo(ModelType model, bool interactive);
    // One tick of the periodic task (tests call it directly).
    void PeriodicTick();
    bool WarningCheckPending() const { return pendingWarningCheck_.IsRunning(); }

    // --- comparison with a file
    // Asks for a clone data file and compares the working image with it.
    void CompareWithFile();
    // The file becomes the document's compare image; the differences of the
    // working image from it are listed. False when the file cannot be used.
    bool CompareWithFile(const std::string& path);
    const std::vector<CellDifference>& Differences() const { return differences_; }

    // --- the channels as CSV (the columns `ktr3300-cli channels` prints)
    // Ask for the file, then export or import.
    void ExportChannels();
    void ImportChannels();
    // Writes the used channels of the working image; false (told) when the
    // file cannot be written.
    bool ExportChannels(const std::string& path);
    // Types every row into a copy of the document through the sheets' cells.
    // Only when no row is refused does the working image take the result,
    // as one undo step "Import channels"; otherwise the refused rows are
    // told in one message and nothing changes. False when nothing was imported.
    bool ImportChannels(const std::string& path);

    // --- comparison with the radio
    // Identifies and reads the radio as Clone > Read does, but what is read
    // becomes the compare image and the differences of the working image
    // from it are listed; the working image is never replaced.
    void CompareWithRadio();

    // --- comparison of two files
    // Asks for two clone data files (the older, then the newer) and lists
    // their differences; the document and its compare image stay as they are.
    void CompareTwoFiles();
    // False when either file cannot be used (told to the user).
    bool CompareTwoFiles(const std::string& oldPath, const std::string& newPath);

    // --- undo and redo of the working image
    ImageHistory& EditHistory() { return *editHistory_; }
    // Ends an open in-place edit first, so that it is what Undo takes back.
    void UndoEdit();
    void RedoEdit();
    // "Paste 4 channels", "Receive frequency of channel 5": the name of the
    // action a served cell call was.
    std::string DescribeCellAction(const CellContext& ctx, int popupCommand, int rows);

    // --- CellHost
    EepromImage& WorkingImage() override { return doc_.working; }
    const EepromImage& InitialImage() override { return doc_.initial; }
    const EepromImage* ReferenceImage() override { return &compare_; }
    ModelType Model() const override { return doc_.model; }
    bool MakerMode() const override { return makerMode_; }
    bool HasFileName() const override { return !doc_.fileName.empty(); }
    RecordListBuffer& Clipboard() override { return clipboard_; }
    CellDialogs* DialogsFor(const CellContext& ctx) override;
    std::string RecentFile(int n) const override;
    int FontSize() const override;
    bool ToolBarShown() const override;
    int Port() const override;
    bool HighSpeed() const override;
    void SetHighSpeed(bool on) override;
    bool CanPrintCurrent() const override;
    const CloneInfo* LastCloneInfo() const override { return hasCloneInfo_ ? &cloneInfo_ : nullptr; }

    void FileNew() override;
    void FileOpen() override;
    void FileSave() override;
    void FileSaveAs() override { SaveAs(); }
    void OpenRecent(int n) override;
    void PrintCurrent() override;
    void PrintAll() override;
    void Exit() override;
    void RebuildEditMenu() override {}
    void SetFontSize(int percent) override;
    void ToggleToolBar() override;
    void SelectPort(int port) override;
    void PortDialog() override;
    void CloneRead() override;
    void CloneInformation() override;
    void ChangeModel(ModelType model) override { ChangeModelTo(model, true); }
    void About() override;
    void HelpContents(const std::string& helpFile) override;
    void CallSheet(const std::string& reference) override;
    void RequestWarningCheck() override;
    void UpdateModified() override;
    void CellActionDone(const CellContext& ctx, int popupCommand, int rows) override;
    void RebuildChannelTree() override;
    void RefreshBankViews() override;

protected:
    void MarkSaved();
    void RefreshCaption();
    void Tell(const std::string& text, PromptIcon icon);
    bool Confirm(const std::string& text);  // warning, OK and Cancel
    std::string Title();
    // The working image was replaced by an adopted one.
    void AfterImageReplaced();
    // Bytes of the working image changed outside a cell call (undo, redo,
    // import): caption, trees, bank views, warning check and a repaint.
    void AfterImageEdited();
    // Identification of the last info, reset before each.
    RadioIdentity& Identity() { return identity_; }
    // Runs fn on the next turn of the event loop, unless this object has gone.
    void Later(std::function<void()> fn);

    Preferences& prefs_;
    TextStore& text_;
    NotificationHub& hub_;
    AppWindow* window_ = nullptr;
    AppHooks hooks_;
    ModelDocument doc_;
    EepromImage compare_;
    bool makerMode_ = false;
    std::string lastFolder_;
    int imageCapacity_;
    int modelCode_ = 0;
    int mapRevision_ = 0;

private:
    static void OnNotification(void* self, const Notification& n);
    static void OnPeriodic(void* self, cmcTask& task);
    static void OnIdentification(void* self, CloneResult& result);
    static void OnImageCheck(void* self, CloneResult& result);
    // Identifies the radio, then reads the ranges its identity chooses;
    // `done` receives the read's result (failures are told by the procedures).
    void StartIdentifiedRead(CloneProcedures::Callback done);
    static void OnIdentifiedForRead(void* self, CloneResult& result);
    static void OnReadDone(void* self, CloneResult& result);
    static void OnInfoDone(void* self, CloneResult& result);
    static void OnCompareReadDone(void* self, CloneResult& result);
    // A file for a comparison: read, of the current model, normalised as an
    // opened file is. False (told) when it cannot be used.
    bool ReadComparedFile(const std::string& path, EepromImage& image);
    // The image becomes the compare image; the working image's differences
    // from it are listed under `source`.
    void CompareWorkingWith(const EepromImage& image, const std::string& source);

    OneShotTimer pendingWarningCheck_;
    cmcTask periodic_;
    CloneProcedures clone_;
    RadioIdentity identity_;
    CloneProcedures::Callback readDone_ = nullptr;  // of the identified read under way
    CloneInfo cloneInfo_;
    bool hasCloneInfo_ = false;
    RecordListBuffer clipboard_;
    SheetHistory history_;
    std::unique_ptr<ChoiceIndex> choices_;
    std::unique_ptr<CellDispatcher> dispatcher_;
    std::unique_ptr<ImageHistory> editHistory_;
    std::vector<CellDifference> differences_;
    QObject guard_;  // context of the deferred continuations
};

class AppController : public AppControllerBase {
public:
    // Hands the overlay file next to the program to the text store.
    AppController(Preferences& preferences, TextStore& text, NotificationHub& hub);
    ~AppController() override;

    void SetIdentification() override;
    void BuildMainWindow(AppWindow& window, const std::vector<std::string>& args) override;
    void BuildTree() override;
    void AdoptImage(const EepromImage& image) override;
    void PrepareImage(EepromImage& image) override;
    void RunWarningCheck(int* errors, int* warnings) override;
    void CloneWrite() override;
    bool AcceptCloneHeader(int modelCode, int revision, FileError& error) override;
    void KeyHook(char c) override;

private:
    static void OnWriteInfo(void* self, CloneResult& result);
    static void OnWriteDone(void* self, const GuardedWriteResult& result);
    void ContinueWrite(bool identified);

    std::string typed_;  // the last characters typed in the About box
    // The write with backup before and verify after (as the preferences say).
    GuardedWrite guardedWrite_{Clone()};
};
