#pragma once
// Index over choice sheets: a cell bound to a setting's label carries the
// stored value as its index and the shown text as its parameter (or its
// display text). Built per (sheet key, label) pair on the first question.
#include "definitions/NameTables.h"

#include <memory>
#include <string>
#include <vector>

class TextStore;

class ChoiceIndex {
public:
    // store: where the choice sheets are read from; none = the global store.
    explicit ChoiceIndex(TextStore* store = nullptr);
    ~ChoiceIndex();

    // The text shown for value, or "error" when no cell lists it.
    std::string ChoiceText(const std::string& sheetKey, int label, int value);
    // The text of the entry listing value, or nullptr when no cell lists it
    // (valid until the next question to this index).
    const std::string* FindChoice(const std::string& sheetKey, int label, int value);
    // The value step places away in visual order (column by column, top to
    // bottom). Past the end gives the first entry, before the start the last;
    // an unlisted value lies two places after the last, so +1 and -1 both
    // give the first entry. With no entries at all the value is kept.
    int StepChoice(const std::string& sheetKey, int label, int value, int step);

    struct Entry {
        int line;
        int column;
        int index;
        std::string text;
    };

private:
    struct List {
        std::vector<Entry> byIndex;
        std::vector<Entry> byPosition;
    };
    List& Get(const std::string& sheetKey, int label);

    TextStore* store_;
    NameHashTable table_{1031, "Overlapped Hash2 table."};
    std::vector<std::unique_ptr<List>> lists_;
};
