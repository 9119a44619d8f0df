#pragma once
// The one way logic code asks the user something or tells them something.
// The GUI answers through message boxes; tests and the command-line tool
// answer from a script.
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer Ask(const std::string& text, const std::string& caption,
                             PromptIcon icon, PromptButtons buttons) = 0;
};

// What was asked, for tests to inspect.
struct PromptRecord {
    std::string text;
    std::string caption;
    PromptIcon icon;
    PromptButtons buttons;
    PromptAnswer answer;
};

// Answers from a queue; when the queue is empty it gives the "safe" answer
// for the buttons (OK for a lone OK, otherwise Cancel or No).
class ScriptedPrompt : public Prompt {
public:
    ScriptedPrompt() = default;
    explicit ScriptedPrompt(std::ostream* echo) : echo_(echo) {}

    void Queue(PromptAnswer answer) { answers_.push_back(answer); }
    PromptAnswer Ask(const std::string& text, const std::string& caption,
                     PromptIcon icon, PromptButtons buttons) override;

    const std::vector<PromptRecord>& Asked() const { return asked_; }
    void Clear() { asked_.clear(); answers_.clear(); }

private:
    std::ostream* echo_ = nullptr;
    std::deque<PromptAnswer> answers_;
    std::vector<PromptRecord> asked_;
};

// The prompt that logic code uses. Never null: without one set, a scripted
// prompt that writes to standard error and gives the safe answer is used.
Prompt& AppPrompt();
// Installs p (not owned; nullptr restores the default). Returns the previous one.
Prompt* SetAppPrompt(Prompt* p);
