#include "cells/CellTestSupport.h"

#include "support/QtTestApp.h"

namespace {
constexpr uint8_t kNotifyStatusText = 4;
EepromImage BlankImage() {
    EepromImage image;
    image.Resize(map::kMapSize);
    return image;
}
}  // namespace

RefusalCatcher::RefusalCatcher() : qtReady_((EnsureQtApp(), true)) {
    hub_.AddListener(&RefusalCatcher::OnNote, this);
    previous_ = SetAppHub(&hub_);
}

RefusalCatcher::~RefusalCatcher() {
    SetAppHub(previous_);
    hub_.RemoveListener(&RefusalCatcher::OnNote, this);
}

void RefusalCatcher::OnNote(void* self, const Notification& n) {
    if (n.id == kNotifyStatusText) static_cast<RefusalCatcher*>(self)->messages.push_back(n.Text());
}

CellBench::CellBench(std::vector<std::string> overlayLines)
    : image(BlankImage()), store(std::move(overlayLines)) {
    ctx.definition = &definition;
    link.definition = &linkDefinition;
}

CellCall CellBench::Call(bool interactive) {
    ctx.grid = interactive ? &gridDummy_ : nullptr;
    return CellCall{ctx, image, record, plan, store.Store(), choices, &dialogs, facts, 0};
}

void CellBench::Key(int key) {
    ctx.key = key;
    ctx.commitMode = kCommitNone;
    ctx.link = nullptr;
    ctx.inputText.clear();
}

void CellBench::Commit(const std::string& text) {
    Key(kKeyNone);
    ctx.commitMode = kCommitText;
    ctx.inputText = text;
}

void CellBench::Choose(int label, int index) {
    Key(kKeyNone);
    ctx.commitMode = kCommitChoice;
    linkDefinition.label = label;
    linkDefinition.index = index;
    ctx.link = &link;
}
