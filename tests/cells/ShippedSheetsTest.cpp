// Every cell of every sheet the shipped tree offers, served through the
// dispatcher on each model's factory settings: nothing stops, every generic
// setting is served, and every choice shows a text from its list (a factory
// value missing from a list would show an empty cell).
#include "cells/CellDispatcher.h"
#include "cells/CellTestSupport.h"
#include "cells/LabelTable.h"
#include "definitions/ChoiceIndex.h"
#include "definitions/NameTables.h"
#include "definitions/Outline.h"
#include "definitions/SheetLayout.h"
#include "base/TextStore.h"
#include "radio/MemoryMap.h"
#include "shell/RadioModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

// The sheet references of the tree for a model, maker nodes and the bank
// branches included.
std::vector<std::string> SheetRefs(TextStore& store, ModelType model) {
    // Walks the tree depth first with an explicit stack. An item dropped by the model flags takes
    // its whole subtree with it, because its children are never pushed: flag 1 keeps an item only
    // on LMR models, flag 2 only off them, and flag 3 only on Nurv models.
    std::vector<std::string> refs;
    Outline tree(store, "GI_Tree_Main");
    std::vector<const OutlineItem*> stack;
    for (const auto& i : tree.Items()) stack.push_back(&i);
    while (!stack.empty()) {
        const OutlineItem* item = stack.back();
        stack.pop_back();
        const CellSpec& c = *item->cell;
        if ((c.Flag(1) && !IsLmrModel(model)) || (c.Flag(2) && IsLmrModel(model)) || (c.Flag(3) && !IsNurvModel(model))) {
            continue;
        }
        refs.push_back(c.parameter);
        for (const auto& child : item->children) stack.push_back(&child);
    }
    const char* family = IsLmrModel(model) ? "Lmr" : "Pmr";
    char line[512];
    // The bank branch texts are format strings filled here with the model's family and fixed
    // counts. The cell text after the first '+' is parsed for its sheet reference; with no '+',
    // find gives npos, npos + 1 wraps to 0, and the whole text is parsed.
    std::snprintf(line, sizeof line, store.GetText("GI_Tree_Branch_Mch_Bank").c_str(), 1, family, 16, 1, 16);
    CellSpec bank;
    const std::string text = line;
    ParseCell(bank, std::string_view(text).substr(text.find('+') + 1), nullptr, nullptr, false);
    refs.push_back(bank.parameter);
    std::snprintf(line, sizeof line, store.GetText("GI_Tree_Branch_Mch_BankOperation").c_str(),
                  Is128Model(model) ? 8 : 16, 17);
    const std::string op = line;
    ParseCell(bank, std::string_view(op).substr(op.find('+') + 1), nullptr, nullptr, false);
    refs.push_back(bank.parameter);
    return refs;
}

class ShippedSheets : public testing::TestWithParam<int> {};

// The overlay is installed as the app text for the test, and the previous one is put back at the
// end. The host image and its initial copy both start from the model's factory image.
TEST_P(ShippedSheets, EveryCellIsServedOnTheFactorySettings) {
    const ModelType model = ModelFromInt(GetParam());
    TextStore store;
    ASSERT_TRUE(store.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
    TextStore* previous = SetAppText(&store);
    RefusalCatcher refusals;

    ModelDocument doc;
    doc.dataFolder = std::filesystem::path(BuiltDataPath("KTR3300.OVL")).parent_path().string() + "/";
    LoadInitialImage(doc, model);
    FakeHost host(model);
    host.image.Assign(doc.initial);
    host.initial.Assign(doc.initial);
    ChoiceIndex choices(&store);
    CellDispatcher dispatcher(host, store, choices);

    int served = 0;
    for (const std::string& ref : SheetRefs(store, model)) {
        // A reference may carry a leading [style] and a trailing ,options: [X]Key,opt gives style
        // X, key Key and options opt.
        std::string key = ref, style, options;
        if (!key.empty() && key[0] == '[') {
            style = key.substr(1, key.find(']') - 1);
            key = key.substr(key.find(']') + 1);
        }
        if (key.find(',') != std::string::npos) {
            options = key.substr(key.find(',') + 1);
            key.resize(key.find(','));
        }
        SheetEnvironment env;
        FixedWidthMeasurer measurer;
        env.model = model;
        env.image = &host.image;
        env.measurer = &measurer;
        auto layout = MakeSheetLayout(SheetKindOfStyle(style), store, key, env);
        layout->SetOptions(options);
        layout->Load();
        for (int r = 0; r < layout->RowCount(); ++r) {
            for (int c = 0; c < layout->ColumnCount(); ++c) {
                CellSpec cell = layout->CellAt(c, r);
                // Empty cells have no label or category and are not dispatched.
                if (cell.label == kLabelNone || cell.category == kCategoryNone) continue;
                CellContext ctx;
                ctx.definition = &cell;
                dispatcher.DispatchCell(ctx, false);
                ++served;
                const LabelRow* row = FindLabelRow(cell.label);
                if (!row || row->codec >= Codec::Frequency) continue;  // domain codecs: tested where they are built
                const std::string where = key + " " + LabelName(cell.label) + "[" + std::to_string(cell.index) + "]";
                EXPECT_EQ(ctx.displayText.find("*Yet*"), std::string::npos) << where;
                // An unused channel shows nothing at all; every other choice
                // shows its value's entry.
                if (row->codec == Codec::Choice && cell.category != CategoryId("CT_Mch")) {
                    EXPECT_FALSE(ctx.displayText.empty()) << where << " has a value its list does not name";
                }
            }
        }
    }
    // A total of more than 300 served cells guards against a walk that passes on an empty or
    // mostly filtered tree.
    EXPECT_GT(served, 300);
    SetAppText(previous);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ShippedSheets, testing::Range(0, kModelCount));

}  // namespace
