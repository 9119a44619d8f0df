/*
 * Checks that FatalStop and its formatting variant FatalStopF end the process with exit status 3
 * and write the message, that with SetFatalUsesPrompt the message first goes through the installed
 * prompt with the program name as caption, and that ScriptedPrompt answers from its queue before
 * falling back to a default chosen per button set.
 */
#include "base/FatalStop.h"
#include "base/Prompt.h"

#include <gtest/gtest.h>

TEST(FatalStop, EndsWithStatus3AndTheMessage) {
    EXPECT_EXIT(FatalStop("Out of cmcBuff element !"), testing::ExitedWithCode(3), "Out of cmcBuff element !");
    EXPECT_EXIT(FatalStopF("Cannot open '%s'.", "x.OVL"), testing::ExitedWithCode(3), "Cannot open 'x.OVL'.");
}

TEST(FatalStop, ShowsTheMessageThroughThePromptWithProgramNameCaption) {
    EXPECT_EXIT(
        {
            struct Failing : Prompt {
                // This runs in the death-test child, and the parent sees only stderr, so the text,
                // caption and icon are printed for the pattern below to match.
                PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                                 PromptButtons) override {
                    // Leave a trace the parent can match: caption and icon as seen.
                    std::fprintf(stderr, "asked[%s|%s|%d]\n", text.c_str(), caption.c_str(),
                                 static_cast<int>(icon));
                    return PromptAnswer::Ok;
                }
            } prompt;
            SetAppPrompt(&prompt);
            SetFatalUsesPrompt(true);
            FatalStop("boom");
        },
        testing::ExitedWithCode(3), "asked\\[boom\\|test_base\\|3\\]");
}

TEST(ScriptedPrompt, AnswersFromQueueThenSafeDefault) {
    ScriptedPrompt p;
    p.Queue(PromptAnswer::Yes);
    EXPECT_EQ(p.Ask("a", "c", PromptIcon::Question, PromptButtons::YesNoCancel), PromptAnswer::Yes);
    // The queue is empty from here: YesNoCancel falls back to Cancel, YesNo to No and Ok to Ok,
    // and every call is still recorded in Asked.
    EXPECT_EQ(p.Ask("b", "c", PromptIcon::Question, PromptButtons::YesNoCancel), PromptAnswer::Cancel);
    EXPECT_EQ(p.Ask("c", "c", PromptIcon::Question, PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(p.Ask("d", "c", PromptIcon::Warning, PromptButtons::Ok), PromptAnswer::Ok);
    ASSERT_EQ(p.Asked().size(), 4u);
    EXPECT_EQ(p.Asked()[1].text, "b");
}
