#include "shell/ImageHistory.h"

#include "shell/RadioModel.h"

#include <QUndoCommand>

#include <algorithm>
#include <vector>

// One user action: the bytes of [offset, offset + before.size()) as they
// were and as they became (whole images when the size changed), and the
// model on both sides.
class ImageHistory::Step : public QUndoCommand {
public:
    Step(ImageHistory& owner, const QString& text) : QUndoCommand(text), owner_(owner) {}
    void undo() override { owner_.Apply(*this, false); }
    void redo() override {
        // push() runs redo at once; the image already holds the change then.
        if (pushed_) owner_.Apply(*this, true);
        pushed_ = true;
    }

    int offset = 0;
    int sizeBefore = 0;
    int sizeAfter = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    ModelType modelBefore = ModelType::Lmr128;
    ModelType modelAfter = ModelType::Lmr128;

private:
    ImageHistory& owner_;
    bool pushed_ = false;
};

ImageHistory::ImageHistory(ModelDocument& doc, Hooks hooks) : doc_(doc), hooks_(std::move(hooks)) { Reset(); }

ImageHistory::~ImageHistory() = default;

void ImageHistory::Reset() {
    stack_.clear();
    Resync();
}

void ImageHistory::Resync() {
    base_.Assign(doc_.working);
    baseModel_ = doc_.model;
}

bool ImageHistory::Changed() const {
    return !restoring_ && (doc_.model != baseModel_ || doc_.working.Differs(base_));
}

bool ImageHistory::Record(const std::string& what) {
    if (!Changed()) return false;
    const EepromImage& now = doc_.working;
    auto* step = new Step(*this, QString::fromStdString(what));
    step->modelBefore = baseModel_;
    step->modelAfter = doc_.model;
    step->sizeBefore = base_.Size();
    step->sizeAfter = now.Size();
    const uint8_t* a = base_.Data();
    const uint8_t* b = now.Data();
    if (base_.Size() == now.Size()) {
        // Only the range between the first and the last changed byte is kept.
        int first = 0, last = now.Size() - 1;
        while (first <= last && a[first] == b[first]) ++first;
        while (last >= first && a[last] == b[last]) --last;
        step->offset = first;
        if (first <= last) {
            step->before.assign(a + first, a + last + 1);
            step->after.assign(b + first, b + last + 1);
        }
    } else {
        if (a) step->before.assign(a, a + base_.Size());
        if (b) step->after.assign(b, b + now.Size());
    }
    Resync();
    stack_.push(step);
    return true;
}

void ImageHistory::Apply(const Step& step, bool after) {
    restoring_ = true;
    const ModelType model = after ? step.modelAfter : step.modelBefore;
    if (model != doc_.model && hooks_.restoreModel) hooks_.restoreModel(model);
    const int size = after ? step.sizeAfter : step.sizeBefore;
    if (doc_.working.Size() != size) doc_.working.Resize(size);
    const std::vector<uint8_t>& bytes = after ? step.after : step.before;
    if (!bytes.empty()) doc_.working.WriteBlock(step.offset, bytes.data(), static_cast<int>(bytes.size()));
    // The document is modified exactly when it differs from what was last saved.
    doc_.modified = doc_.working.Differs(doc_.saved);
    Resync();
    restoring_ = false;
    if (hooks_.restored) hooks_.restored();
}
