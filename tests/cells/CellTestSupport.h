#pragma once
// Helpers for the cell tests: a scripted fake of the dialog seam, a catcher
// of refusal messages, and a bench that builds a CellCall over a small image.
#include "base/NotificationHub.h"
#include "cells/CellCall.h"
#include "cells/MskAddressPlan.h"
#include "definitions/CellDialogs.h"
#include "definitions/CellSpec.h"
#include "definitions/ChoiceIndex.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "support/LineStore.h"

#include <string>
#include <vector>

// Records every dialog a cell asks for; opens nothing.
class FakeDialogs : public CellDialogs {
public:
    struct Opened {
        std::string what;  // "list", "bits", "text", "dots"
        std::string key;
        int kind = 0;
        int value = 0;
    };
    std::vector<Opened> opened;

    void OpenChoiceList(CellContext&, const std::string& listKey, int kind, int currentValue) override {
        opened.push_back({"list", listKey, kind, currentValue});
    }
    void OpenBitDialog(CellContext&, uint32_t set, int lo, int hi, int, int, const std::string& sheetKey) override {
        opened.push_back({"bits", sheetKey, lo * 100 + hi, static_cast<int>(set)});
    }
    void OpenTextEntry(CellContext&, const std::string& bytes, int length, const uint8_t*, bool) override {
        opened.push_back({"text", bytes, length, 0});
    }
    void OpenDotEditor(CellContext&, const std::string& dots, int dotSize) override {
        opened.push_back({"dots", dots, dotSize, 0});
    }
};

// Installs its own hub for its lifetime and keeps the texts of the status
// line messages (notification 4), which is where refusals are told.
class RefusalCatcher {
public:
    RefusalCatcher();
    ~RefusalCatcher();
    RefusalCatcher(const RefusalCatcher&) = delete;
    RefusalCatcher& operator=(const RefusalCatcher&) = delete;
    std::vector<std::string> messages;

private:
    static void OnNote(void* self, const Notification& n);
    bool qtReady_;  // the hub's timer needs the Qt application first
    NotificationHub hub_;
    NotificationHub* previous_ = nullptr;
};

// One cell over a blank full-size image and an in-memory overlay.
class CellBench {
public:
    explicit CellBench(std::vector<std::string> overlayLines);

    // A call on the bench's context; interactive gives it a grid.
    CellCall Call(bool interactive = true);
    // Context back to an ordinary call with the given key.
    void Key(int key);
    void Commit(const std::string& text);
    // A value chosen in a list dialog: link label and index.
    void Choose(int label, int index);

    EepromImage image;
    ChannelRecord record{&image};
    MskAddressPlan plan{image};
    LineStore store;
    ChoiceIndex choices{&store.Store()};
    FakeDialogs dialogs;
    CellSpec definition;
    CellSpec linkDefinition;
    CellContext link;
    CellContext ctx;
    ModelFacts facts;

private:
    int gridDummy_ = 0;
};

#include "cells/CellDispatcher.h"
#include "cells/CellHost.h"
#include "radio/RecordListBuffer.h"

// A host that records every command and event as a line of text.
class FakeHost : public CellHost {
public:
    explicit FakeHost(ModelType m = ModelType::Lmr256);

    EepromImage image;
    EepromImage initial;
    EepromImage reference;
    bool hasReference = false;
    ModelType model;
    bool hasFileName = false;
    bool canPrint = false;
    int fontSize = 100;
    bool toolBar = true;
    int port = 1;
    bool highSpeed = false;
    std::vector<std::string> recent;
    CloneInfo info;
    bool hasInfo = false;
    RecordListBuffer clipboard;
    FakeDialogs dialogs;
    std::vector<std::string> log;  // commands and events in call order
    int warningChecks = 0;
    int modifiedChecks = 0;

    EepromImage& WorkingImage() override { return image; }
    const EepromImage& InitialImage() override { return initial; }
    const EepromImage* ReferenceImage() override { return hasReference ? &reference : nullptr; }
    ModelType Model() const override { return model; }
    bool HasFileName() const override { return hasFileName; }
    RecordListBuffer& Clipboard() override { return clipboard; }
    CellDialogs* DialogsFor(const CellContext&) override { return &dialogs; }
    std::string RecentFile(int n) const override;
    int FontSize() const override { return fontSize; }
    bool ToolBarShown() const override { return toolBar; }
    int Port() const override { return port; }
    bool HighSpeed() const override { return highSpeed; }
    void SetHighSpeed(bool on) override { log.push_back(on ? "HighSpeed on" : "HighSpeed off"); }
    bool CanPrintCurrent() const override { return canPrint; }
    const CloneInfo* LastCloneInfo() const override { return hasInfo ? &info : nullptr; }

    void FileNew() override { log.push_back("New"); }
    void FileOpen() override { log.push_back("Open"); }
    void FileSave() override { log.push_back("Save"); }
    void FileSaveAs() override { log.push_back("SaveAs"); }
    void OpenRecent(int n) override { log.push_back("OpenRecent " + std::to_string(n)); }
    void PrintCurrent() override { log.push_back("PrintCurrent"); }
    void PrintAll() override { log.push_back("PrintAll"); }
    void Exit() override { log.push_back("Exit"); }
    void RebuildEditMenu() override { log.push_back("RebuildEditMenu"); }
    void SetFontSize(int percent) override { log.push_back("FontSize " + std::to_string(percent)); }
    void ToggleToolBar() override { log.push_back("ToggleToolBar"); }
    void SelectPort(int p) override { log.push_back("Port " + std::to_string(p)); }
    void PortDialog() override { log.push_back("PortDialog"); }
    void CloneRead() override { log.push_back("CloneRead"); }
    void CloneWrite() override { log.push_back("CloneWrite"); }
    void CloneInformation() override { log.push_back("CloneInfo"); }
    void ChangeModel(ModelType m) override { log.push_back("Model " + std::to_string(static_cast<int>(m))); }
    void About() override { log.push_back("About"); }
    void HelpContents(const std::string& helpFile) override { log.push_back("Help " + helpFile); }
    void CallSheet(const std::string& reference) override { log.push_back("CallSheet " + reference); }
    void RequestWarningCheck() override { ++warningChecks; }
    void UpdateModified() override { ++modifiedChecks; }
    void RebuildChannelTree() override { log.push_back("RebuildChannelTree"); }
    void RefreshBankViews() override { log.push_back("RefreshBankViews"); }
    void RefreshDebugWindow() override { log.push_back("RefreshDebugWindow"); }
};

// Stores an in-use channel (frequency, name) into row ch of the host's image.
void PutChannel(FakeHost& host, int ch, int hz, const std::string& name);
// Name of channel ch, or "-" when it is not in use.
std::string ChannelName(FakeHost& host, int ch);
