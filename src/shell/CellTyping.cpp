/*
 * Types a text, or a value from a list, into one cell of a document without a window, by building
 * the CellContext a sheet's editor would build and running it through a CellDispatcher. A private
 * Host stands in for the window: it lends the document through DocumentHost and, as the
 * CellDialogs, only records which dialog a cell asked for. For a choice, Type first sends an Enter
 * probe to learn the kind of dialog, then commits the choice through a link spec shaped for that
 * dialog. A RefusalListener lives for the whole call and gathers the hub's reason texts; every
 * path that returns false first assigns back the copy of the image taken on entry.
 */
#include "shell/CellTyping.h"

#include "base/NotificationHub.h"
#include "cells/CellDispatcher.h"
#include "cells/CellLabels.h"
#include "definitions/CellDialogs.h"
#include "definitions/ChoiceIndex.h"
#include "shell/DocumentHost.h"

#include <vector>

namespace {
// Only hub notifications with this id are collected; all others are ignored.
constexpr uint8_t kStatusLine = 4;  // the notification that carries refusal reasons

// Collects the reasons the codecs give for refusing an input.
class RefusalListener {
public:
    // The hub keeps the this pointer given here until the destructor removes it, which is why
    // copying is deleted.
    RefusalListener() { AppHub().AddListener(&RefusalListener::On, this); }
    ~RefusalListener() { AppHub().RemoveListener(&RefusalListener::On, this); }
    RefusalListener(const RefusalListener&) = delete;
    RefusalListener& operator=(const RefusalListener&) = delete;
    std::vector<std::string> reasons;

private:
    static void On(void* self, const Notification& n) {
        if (n.id == kStatusLine) static_cast<RefusalListener*>(self)->reasons.push_back(n.Text());
    }
};
}  // namespace

// Commands and view events have no meaning here; the dialog a cell asks
// for is only noted, so that a list value can be answered as a click would.
class CellTypist::Host : public DocumentHost, public CellDialogs {
public:
    explicit Host(ModelDocument& doc) : DocumentHost(doc) {}

    bool HasFileName() const override { return true; }
    // Every cell gets this object as its dialogs, so a dialog request reaches the recorders below
    // and never a window.
    CellDialogs* DialogsFor(const CellContext&) override { return this; }

    // The dialog the last dispatch asked for; Type resets it to None before its probe.
    enum class Opened { None, List, Bits, Text, Dots };
    Opened opened = Opened::None;
    int listKind = 0;

    // The list kind is kept because it becomes the label of the link spec when the choice is
    // committed.
    void OpenChoiceList(CellContext&, const std::string&, int kind, int) override {
        opened = Opened::List;
        listKind = kind;
    }
    void OpenBitDialog(CellContext&, uint32_t, int, int, int, int, const std::string&) override {
        opened = Opened::Bits;
    }
    void OpenTextEntry(CellContext&, const std::string&, int, const uint8_t*, bool) override {
        opened = Opened::Text;
    }
    void OpenDotEditor(CellContext&, const std::string&, int) override { opened = Opened::Dots; }
};

// The dispatcher takes references to the host and the choice index, so both are created first;
// member order makes the dispatcher go first on destruction.
CellTypist::CellTypist(ModelDocument& doc, TextStore& text) : doc_(doc) {
    host_ = std::make_unique<Host>(doc);
    choices_ = std::make_unique<ChoiceIndex>(&text);
    dispatcher_ = std::make_unique<CellDispatcher>(*host_, text, *choices_);
}

CellTypist::~CellTypist() = default;

bool CellTypist::Type(const CellSpec& cell, const std::string& text, std::optional<int> choice, std::string& why) {
    RefusalListener refusals;
    // A full copy, so that every refusing path can restore the image exactly.
    const EepromImage before = doc_.working;
    int grid = 0;  // the calls come from an editor: any non-null grid
    CellSpec def = cell;
    CellContext ctx;
    ctx.definition = &def;
    ctx.grid = &grid;
    CellSpec linkDef;
    CellContext link;
    link.definition = &linkDef;
    if (choice) {
        // Ask the cell for its dialog the way Enter does, then answer it.
        host_->opened = Host::Opened::None;
        // The probe works on its own copy of the spec and context, so the real call starts from an
        // untouched cell.
        CellSpec probeDef = cell;
        CellContext probe;
        probe.definition = &probeDef;
        probe.grid = &grid;
        probe.key = kKeyEnter;
        dispatcher_->DispatchCell(probe, true);
        if (probe.redirect) {
            why = "the channel is empty: set its receive frequency first";
            doc_.working.Assign(before);
            return false;
        }
        if (host_->opened == Host::Opened::List) {
            linkDef.label = host_->listKind;
        } else if (host_->opened == Host::Opened::Bits) {
            linkDef.label = cl::Flex0;
            link.inputText = std::to_string(*choice);
            ctx.inputText = link.inputText;
        } else {
            why = "the cell has no list to choose from";
            doc_.working.Assign(before);
            return false;
        }
        // For example, choice 5 from a list of kind k commits with the link spec {label k, index
        // 5}.
        linkDef.index = *choice;
        ctx.commitMode = kCommitChoice;
        ctx.link = &link;
    } else {
        ctx.commitMode = kCommitText;
        ctx.inputText = text;
    }
    dispatcher_->DispatchCell(ctx, true);
    if (ctx.redirect) {
        why = "the channel is empty: set its receive frequency first";
    } else if (!refusals.reasons.empty()) {
        why = refusals.reasons.front();
    } else if (ctx.displayText == std::to_string(cell.label) + " *Yet*") {
        why = "the cell cannot be edited";
    } else {
        return true;
    }
    doc_.working.Assign(before);  // a refusal changes nothing
    return false;
}
