#pragma once
// The "Cloning" dialog shown during a clone read or write, and the window
// side of the clone procedures (main window disabled while a clone runs).
#include "comm/CloneProcedures.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QFrame;
class QPushButton;

// The 32-segment bar.
class CloneProgressBar : public QWidget {
public:
    CloneProgressBar(CloneProcedures& procedures, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CloneProcedures& procedures_;
};

class CloneProgressDialog : public QDialog {
public:
    static constexpr int kBarWidth = 256;   // inside the bevel
    static constexpr int kPanelHeight = 16;
    static constexpr int kPanelLeft = 16;
    static constexpr int kPanelTop = 8;
    static constexpr int kMargin = 32;      // client area minus panel, each way

    CloneProgressDialog(CloneProcedures& procedures, QWidget* owner);

    CloneProgressBar* Bar() const { return bar_; }
    QFrame* Panel() const { return panel_; }
    // Stops the operation through the procedures (a write asks first).
    QPushButton* CancelButton() const { return cancel_; }

public:
    // Escape and the window manager's close go through here: refused while
    // the operation runs (only the Cancel button stops it).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CloneProcedures& procedures_;
    QFrame* panel_ = nullptr;
    CloneProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// CloneUi for the GUI: owns the dialog while it exists.
class QtCloneUi : public CloneUi {
public:
    QtCloneUi(CloneProcedures& procedures, QWidget* mainWindow);
    ~QtCloneUi() override;

    void DisableMainWindow() override;
    void EnableMainWindow() override;
    void OpenProgress() override;
    void RepaintProgress() override;
    void CloseProgress() override;

    CloneProgressDialog* Dialog() const { return dialog_; }

private:
    CloneProcedures& procedures_;
    QPointer<QWidget> mainWindow_;
    QPointer<CloneProgressDialog> dialog_;
};
