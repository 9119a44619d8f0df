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
