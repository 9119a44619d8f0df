/*
 * Shows a modal QMessageBox over the parent window. It maps the program's icon and button-set
 * enums to Qt's standard ones, and maps the pressed button back to a PromptAnswer.
 */
#include "base/ui/QtPrompt.h"

#include <QMessageBox>

PromptAnswer QtPrompt::Ask(const std::string& text, const std::string& caption,
                           PromptIcon icon, PromptButtons buttons) {
    QMessageBox box(parent_);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // exec() runs a nested event loop until the box closes, so timers and other events keep being
    // served while the question is open.
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    // Any other outcome, such as Cancel or closing the box by Escape or the title bar, counts as
    // Ok when Ok was the only button, else as Cancel.
    default: return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
}
