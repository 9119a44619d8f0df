#pragma once
// What the cell dispatcher needs from the application: the document it
// edits, the state that menu items show, the commands that menu, tool-bar
// and tree labels run, and the events an edit causes. The application
// controller implements it; the command-line tool has a window-less host;
// tests use a recording fake.
#include "radio/MemoryMap.h"

#include <array>
#include <cstdint>
#include <string>

class CellDialogs;
class EepromImage;
class RecordListBuffer;
struct CellContext;

// The identification of the last radio asked for its clone information,
// as the controller decoded it from the radio's information block.
struct CloneInfo {
    int modelLine = 0;              // line of GI_AppInd_Model for the radio's model bits
    int revisionMajor = 0;
    int revisionMinor = 0;
    std::array<std::string, 2> comments;  // 16 bytes each, as the radio sent them
    uint8_t optionFlags = 0;        // 0x20 and 0x10: the two option lines
    int unitCode = 7;               // 3-bit unit code; 7 = no unit line
    uint8_t unitFlags = 0;          // 0x10 sub-flag present, 0x08 its value
    bool eeprom = false;            // the EEPROM line
    bool overVoltage = false;
};

class CellHost {
public:
    virtual ~CellHost() = default;

    // --- the document
    virtual EepromImage& WorkingImage() = 0;
    // The model's initial image: rows emptied by a row edit take its records.
    virtual const EepromImage& InitialImage() = 0;
    // The image the EEPROM debug window compares against; null when none.
    virtual const EepromImage* ReferenceImage() { return nullptr; }
    virtual ModelType Model() const = 0;
    virtual bool MakerMode() const { return false; }
    virtual bool HasFileName() const = 0;
    // The clipboard of the row edit commands.
    virtual RecordListBuffer& Clipboard() = 0;
    // The dialogs of the window showing ctx's cell; null when none can open.
    virtual CellDialogs* DialogsFor(const CellContext& ctx) { return nullptr; }

    // --- what menu items show
    // Display form of recent file n ("" when the entry is empty).
    virtual std::string RecentFile(int n) const { return {}; }
    virtual int FontSize() const { return 100; }
    virtual bool ToolBarShown() const { return true; }
    virtual int Port() const { return 1; }
    // Clone at the high line speed.
    virtual bool HighSpeed() const { return false; }
    virtual bool CanPrintCurrent() const { return false; }
    // The clone information of the last radio asked; null before any.
    virtual const CloneInfo* LastCloneInfo() const { return nullptr; }

    // --- commands (menu, tool-bar and tree labels)
    virtual void FileNew() = 0;
    virtual void FileOpen() = 0;
    virtual void FileSave() = 0;    // to the document's file name
    virtual void FileSaveAs() = 0;
    virtual void OpenRecent(int n) = 0;
    virtual void PrintCurrent() = 0;
    virtual void PrintAll() = 0;
    virtual void Exit() = 0;
    virtual void RebuildEditMenu() = 0;
    virtual void SetFontSize(int percent) = 0;
    virtual void ToggleToolBar() = 0;
    virtual void SelectPort(int port) = 0;
    virtual void PortDialog() = 0;
    virtual void SetHighSpeed(bool) {}
    virtual void CloneRead() = 0;
    virtual void CloneWrite() = 0;  // asks for confirmation itself
    virtual void CloneInformation() = 0;
    virtual void ChangeModel(ModelType model) = 0;
    virtual void About() = 0;
    virtual void HelpContents(const std::string& helpFile) = 0;
    virtual void CallSheet(const std::string& reference) = 0;

    // --- events of an edit
    // Arms the warning check 250 ms from now (each call restarts the delay).
    virtual void RequestWarningCheck() = 0;
    // Marks the document modified when the working image differs from the
    // image as last loaded or saved (never clears the mark).
    virtual void UpdateModified() = 0;
    // A user action on a cell has been served (after UpdateModified): the
    // place where every edit of the working image passes, for the undo
    // history. popupCommand is the pop-up command the action ran (0: a key,
    // a typed text or a dialog choice); rows is the number of rows the
    // command worked on (the selection, or the clipboard for Paste).
    virtual void CellActionDone(const CellContext& ctx, int popupCommand, int rows) {}
    virtual void RebuildChannelTree() = 0;
    virtual void RefreshBankViews() = 0;
    virtual void RefreshDebugWindow() {}
};
