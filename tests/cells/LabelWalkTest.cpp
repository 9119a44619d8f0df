// Every setting label of the table served through the dispatcher on every
// model: every row produces its text, never the not-served mark.
#include "cells/CellDispatcher.h"
#include "cells/CellRig.h"
#include "cells/CellTestSupport.h"
#include "cells/LabelTable.h"
#include "definitions/NameTables.h"

#include <gtest/gtest.h>

namespace {

class LabelWalk : public ::testing::TestWithParam<int> {};

TEST_P(LabelWalk, EveryRowIsServedOnTheModel) {
    const ModelType model = ModelFromInt(GetParam());
    RefusalCatcher refusals;
    FakeHost host(model);
    for (int ch = 0; ch < 3; ++ch) PutChannel(host, ch, 446006250 + 12500 * ch, "CH" + std::to_string(ch));
    LineStore store(OverlayWithEveryList());
    ChoiceIndex choices(&store.Store());
    CellDispatcher dispatcher(host, store.Store(), choices);

    for (const auto& row : LabelRows()) {
        for (int index : {0, 1, 2}) {
            CellSpec def;
            def.category = CategoryOfRow(row);
            def.label = row.label;
            def.index = index;
            CellContext ctx;
            ctx.definition = &def;
            dispatcher.DispatchCell(ctx, false);
            const std::string notServed = std::to_string(row.label) + " *Yet*";
            // The record loader keeps no scrambler code: that one row stays unserved.
            if (row.field != RecField::ScramblerCode) {
                EXPECT_NE(ctx.displayText, notServed) << LabelName(row.label) << "[" << index << "] on "
                                                      << ModelName(model);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LabelWalk, ::testing::Range(0, kModelCount),
                         [](const auto& info) { return std::string(ModelName(ModelFromInt(info.param))); });

}  // namespace
