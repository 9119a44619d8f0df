/*
 * Builds and caches, for each pair of sheet key and label, the choice entries found in the sheet's
 * "_Cells" lines, kept in two sorted orders, and answers value-to-text and stepping queries from
 * them. ChoiceText, FindChoice and StepChoice all go through Get, so only the first query for a
 * pair pays for parsing the sheet with ParseCell.
 */
#include "definitions/ChoiceIndex.h"

#include "definitions/CellSpec.h"
#include "base/TextStore.h"

#include <algorithm>
#include <cstdio>

ChoiceIndex::ChoiceIndex(TextStore* store) : store_(store) {}
ChoiceIndex::~ChoiceIndex() = default;

// The cache key joins the sheet key and the label: sheet key "S" with label 85 gives "S#85".
ChoiceIndex::List& ChoiceIndex::Get(const std::string& sheetKey, int label) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "#%d", label);
    const std::string key = sheetKey + suffix;
    // table_ maps the key to a position in lists_; each List sits behind its own unique_ptr, so
    // growing lists_ never moves a cached list.
    if (const int* slot = table_.Find(key)) return *lists_[static_cast<size_t>(*slot)];

    TextStore& store = store_ ? *store_ : AppText();
    const std::string cellsKey = sheetKey + "_Cells";
    auto list = std::make_unique<List>();
    // The counters carry on across every line of the sheet instead of restarting per line.
    CellCounters counters{};
    CellSpec spec;  // reused without model, as the sheets' own parse does
    int lines = 0;
    for (int n = 0;; ++n) {
        const std::string line = store.GetLine(cellsKey, n);
        if (!line.empty() && line[0] == '#') break;
        lines = n + 1;
        std::string_view rest = line;
        int column = 0;
        do {
            rest = ParseCell(spec, rest, nullptr, &counters, false);
            if (spec.label == label) {
                list->byIndex.push_back({n, column, spec.index, spec.HasParameter() ? spec.parameter : spec.Text()});
            }
            ++column;
        } while (!rest.empty());
    }
    list->byPosition = list->byIndex;
    std::stable_sort(list->byIndex.begin(), list->byIndex.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    const long long lineCount = lines;
    std::stable_sort(list->byPosition.begin(), list->byPosition.end(), [lineCount](const Entry& a, const Entry& b) {
        return a.line + lineCount * a.column < b.line + lineCount * b.column;
    });
    table_.Insert(key, static_cast<int>(lists_.size()));
    lists_.push_back(std::move(list));
    return *lists_.back();
}

std::string ChoiceIndex::ChoiceText(const std::string& sheetKey, int label, int value) {
    const std::string* text = FindChoice(sheetKey, label, value);
    return text ? *text : "error";
}

const std::string* ChoiceIndex::FindChoice(const std::string& sheetKey, int label, int value) {
    const List& list = Get(sheetKey, label);
    // The stable sort keeps cells with the same index in mark-up order, so lower_bound finds the
    // first cell that lists value.
    auto it = std::lower_bound(list.byIndex.begin(), list.byIndex.end(), value,
                               [](const Entry& e, int v) { return e.index < v; });
    if (it == list.byIndex.end() || it->index != value) return nullptr;
    return &it->text;
}

int ChoiceIndex::StepChoice(const std::string& sheetKey, int label, int value, int step) {
    const List& list = Get(sheetKey, label);
    const auto& order = list.byPosition;
    const long long count = static_cast<long long>(order.size());
    if (count == 0) return value;
    // An unlisted value starts at count + 1, so a step of +1 or -1 still lands at or past the end
    // and wraps to position 0.
    long long pos = count + 1;
    for (long long i = 0; i < count; ++i) {
        if (order[static_cast<size_t>(i)].index == value) {
            pos = i;
            break;
        }
    }
    pos += step;
    // Wrapping drops any overshoot: with 4 entries, step 2 from position 3 gives 5, which becomes
    // 0 rather than 1.
    if (pos >= count) pos = 0;
    else if (pos < 0) pos = count - 1;
    return order[static_cast<size_t>(pos)].index;
}
