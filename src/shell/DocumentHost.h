#pragma once
// A cell host over a ModelDocument without any window: the commands of
// menus and the tree do nothing, dialogs are not available. Used where
// cells are evaluated or printed outside the main window (command line,
// warning checks of a file, tests).
#include "cells/CellHost.h"
#include "radio/RecordListBuffer.h"
#include "shell/RadioModel.h"

class DocumentHost : public CellHost {
public:
    explicit DocumentHost(ModelDocument& doc) : doc_(doc) {}

    EepromImage& WorkingImage() override { return doc_.working; }
    const EepromImage& InitialImage() override { return doc_.initial; }
    ModelType Model() const override { return doc_.model; }
    bool HasFileName() const override { return !doc_.fileName.empty(); }
    RecordListBuffer& Clipboard() override { return clipboard_; }

    void FileNew() override {}
    void FileOpen() override {}
    void FileSave() override {}
    void FileSaveAs() override {}
    void OpenRecent(int) override {}
    void PrintCurrent() override {}
    void PrintAll() override {}
    void Exit() override {}
    void RebuildEditMenu() override {}
    void SetFontSize(int) override {}
    void ToggleToolBar() override {}
    void SelectPort(int) override {}
    void PortDialog() override {}
    void CloneRead() override {}
    void CloneWrite() override {}
    void CloneInformation() override {}
    void ChangeModel(ModelType) override {}
    void About() override {}
    void HelpContents(const std::string&) override {}
    void CallSheet(const std::string&) override {}
    void RequestWarningCheck() override {}
    void UpdateModified() override {}
    void RebuildChannelTree() override {}
    void RefreshBankViews() override {}

private:
    ModelDocument& doc_;
    RecordListBuffer clipboard_;
};
