#pragma once
// Undo and redo of the working image. Every user action ends in Record():
// the image (and the model) is compared with the state after the previous
// action, and a difference becomes one step holding the changed byte range
// before and after. Undo and redo put those bytes back and hand the model
// change, if any, to the owner. Widget-free: QUndoStack lives in QtGui.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <QUndoStack>

#include <functional>
#include <string>

struct ModelDocument;

class ImageHistory {
public:
    struct Hooks {
        // The document's model must become this one (initial image, tree).
        std::function<void(ModelType)> restoreModel;
        // Bytes were put back: views, caption, warning check.
        std::function<void()> restored;
    };

    ImageHistory(ModelDocument& doc, Hooks hooks);
    ~ImageHistory();
    ImageHistory(const ImageHistory&) = delete;
    ImageHistory& operator=(const ImageHistory&) = delete;

    QUndoStack& Stack() { return stack_; }
    // A new document (New, Open, Read): the history starts again from it.
    void Reset();
    // The image was normalised without a user action (saving, writing):
    // the next step starts from here without becoming a step itself.
    void Resync();
    // Ends a user action: a step named `what` when the image or the model
    // changed since the last one. False when nothing changed.
    bool Record(const std::string& what);
    // Whether Record would make a step now.
    bool Changed() const;
    // True while an undo or redo writes the image back.
    bool Restoring() const { return restoring_; }

private:
    class Step;
    void Apply(const Step& step, bool after);

    ModelDocument& doc_;
    Hooks hooks_;
    QUndoStack stack_;
    EepromImage base_;
    ModelType baseModel_ = ModelType::Lmr128;
    bool restoring_ = false;
};
