#pragma once
// Typing into cells without a window: a text (or a list value) goes through
// the cell dispatcher exactly as a sheet's editor would hand it over, and a
// refusal comes back with the codec's reason and leaves the image as it was.
// Used by the command line (`set`, `import-channels`) and by the channel
// import of the main window, which types into a scratch copy of its document.
#include "definitions/CellSpec.h"
#include "shell/RadioModel.h"

#include <memory>
#include <optional>
#include <string>

class CellDispatcher;
class ChoiceIndex;
class TextStore;

class CellTypist {
public:
    // doc and text must outlive the typist.
    CellTypist(ModelDocument& doc, TextStore& text);
    ~CellTypist();
    CellTypist(const CellTypist&) = delete;
    CellTypist& operator=(const CellTypist&) = delete;

    ModelDocument& Document() { return doc_; }
    CellDispatcher& Dispatcher() { return *dispatcher_; }

    // Types text into the cell, or, with a choice, picks that value of the
    // cell's list (or bit dialog) the way Enter and a click would. False with
    // the reason when the cell refused it; the image is then unchanged.
    bool Type(const CellSpec& cell, const std::string& text, std::optional<int> choice, std::string& why);

private:
    class Host;
    ModelDocument& doc_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<ChoiceIndex> choices_;
    std::unique_ptr<CellDispatcher> dispatcher_;
};
