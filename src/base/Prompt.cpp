/*
 * Implements the scripted prompt and the process-wide prompt pointer that AppPrompt reads.
 */
#include "base/Prompt.h"

#include <iostream>

PromptAnswer ScriptedPrompt::Ask(const std::string& text, const std::string& caption,
                                 PromptIcon icon, PromptButtons buttons) {
    PromptAnswer answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        // With the queue empty, YesNo gives No, while OkCancel and YesNoCancel both fall to
        // Cancel.
        switch (buttons) {
        case PromptButtons::Ok: answer = PromptAnswer::Ok; break;
        case PromptButtons::YesNo: answer = PromptAnswer::No; break;
        default: answer = PromptAnswer::Cancel; break;
        }
    }
    asked_.push_back({text, caption, icon, buttons, answer});
    if (echo_) *echo_ << text << '\n';
    return answer;
}

namespace {
Prompt* g_prompt = nullptr;
}

Prompt& AppPrompt() {
    // This prompt is created by the first call that finds none installed, and it echoes each
    // question to standard error. It still records every answer it gives.
    static ScriptedPrompt fallback(&std::cerr);
    return g_prompt ? *g_prompt : fallback;
}

Prompt* SetAppPrompt(Prompt* p) {
    Prompt* old = g_prompt;
    g_prompt = p;
    return old;
}
