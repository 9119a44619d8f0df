/*
 * Implements the cell-test helpers: a catcher that swaps in its own notification hub for its
 * lifetime, a bench that packs its members into a CellCall, and a fake host seeded with the
 * model's shipped image. Bench inputs are set through Key, Commit and Choose, and each first
 * clears whatever the previous input left in the context. PutChannel and ChannelName write and
 * read channel rows of a fake host's image.
 */
#include "cells/CellTestSupport.h"

#include "support/QtTestApp.h"
#include "support/RecordTestSupport.h"

namespace {
// Notification id whose texts the catcher keeps.
constexpr uint8_t kStatusLine = 4;
EepromImage BlankImage() {
    EepromImage image;
    image.Resize(map::kMapSize);
    return image;
}
}  // namespace

// The comma expression starts the Qt application while qtReady_ is initialised; it precedes hub_
// in declaration order, so the hub is built afterwards.
RefusalCatcher::RefusalCatcher() : qtReady_((EnsureQtApp(), true)) {
    hub_.AddListener(&RefusalCatcher::OnNote, this);
    previous_ = SetAppHub(&hub_);
}

// Restores the previous hub before removing the listener, the reverse of the constructor's order.
RefusalCatcher::~RefusalCatcher() {
    SetAppHub(previous_);
    hub_.RemoveListener(&RefusalCatcher::OnNote, this);
}

void RefusalCatcher::OnNote(void* self, const Notification& n) {
    if (n.id == kStatusLine) static_cast<RefusalCatcher*>(self)->messages.push_back(n.Text());
}

CellBench::CellBench(std::vector<std::string> overlayLines)
    : image(BlankImage()), store(std::move(overlayLines)) {
    ctx.definition = &definition;
    link.definition = &linkDefinition;
}

// A non-interactive call gets no grid; the record kind passed is always 0.
CellCall CellBench::Call(bool interactive) {
    ctx.grid = interactive ? &gridDummy_ : nullptr;
    return CellCall{ctx, image, record, plan, store.Store(), choices, &dialogs, facts, 0};
}

// Clears commit mode, link and typed text so a key never carries along a previous Commit or
// Choose.
void CellBench::Key(int key) {
    ctx.key = key;
    ctx.commitMode = kCommitNone;
    ctx.link = nullptr;
    ctx.inputText.clear();
}

// Key(kKeyNone) clears the old input first; only then is text mode set.
void CellBench::Commit(const std::string& text) {
    Key(kKeyNone);
    ctx.commitMode = kCommitText;
    ctx.inputText = text;
}

// The label and index go into linkDefinition, which link already points at from the constructor.
void CellBench::Choose(int label, int index) {
    Key(kKeyNone);
    ctx.commitMode = kCommitChoice;
    linkDefinition.label = label;
    linkDefinition.index = index;
    ctx.link = &link;
}

// initial and reference start equal to the working image; image is declared first, so it is ready
// when they are built.
FakeHost::FakeHost(ModelType m)
    : image(ShippedInitialImage(m)), initial(image), reference(image), model(m) {}

// An n that is negative or past the end of the list gives an empty string.
std::string FakeHost::RecentFile(int n) const {
    return n >= 0 && n < static_cast<int>(recent.size()) ? recent[static_cast<size_t>(n)] : std::string();
}

// Loads the row first so fields not set here keep their stored bytes; receive and transmit get the
// same frequency.
void PutChannel(FakeHost& host, int ch, int hz, const std::string& name) {
    ChannelRecord rec(&host.image);
    rec.LoadRecord(ChannelKindOf(host.model), ch);
    rec.used = true;
    rec.flags = 0;
    rec.rxFrequency = hz;
    rec.txFrequency = hz;
    rec.SetName(name);
    rec.StoreRecord(0, ch);
}

std::string ChannelName(FakeHost& host, int ch) {
    ChannelRecord rec(&host.image);
    rec.LoadRecord(ChannelKindOf(host.model), ch);
    return rec.used ? rec.TrimmedName() : "-";
}
