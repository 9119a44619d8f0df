#pragma once
#include "base/Prompt.h"

class QWidget;

// Message boxes for the GUI; the parent is the window the box centres over.
class QtPrompt : public Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    PromptAnswer Ask(const std::string& text, const std::string& caption,
                     PromptIcon icon, PromptButtons buttons) override;

private:
    QWidget* parent_;
};
