/*
 * Lists the differences from one comparison and lets the user jump to each one. Show fills a
 * four-column list and a summary line from a copy of the differences, then shows and raises the
 * window, which stays non-modal. The row order matches the copied vector, so Activate can map a
 * double-clicked row back to its difference and hand it to the jump callback given at
 * construction.
 */
#include "shell/ui/CompareWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CompareWindow::CompareWindow(QWidget* parent, Jump jump) : QDialog(parent), jump_(std::move(jump)) {
    setObjectName("compareWindow");
    setModal(false);
    resize(720, 420);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setColumnCount(4);
    layout->addWidget(list_, 1);
    auto* close = new QPushButton(tr("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Rows are added in the order of differences_, so the row's top-level index is also its index
    // into that vector.
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { Activate(list_->indexOfTopLevelItem(item)); });
}

// With a single name the second name is empty, so the other overload treats the working image as
// the new side.
void CompareWindow::Show(const std::string& fileName, const std::vector<CellDifference>& differences) {
    Show(fileName, std::string(), differences);
}

void CompareWindow::Show(const std::string& oldName, const std::string& newName,
                         const std::vector<CellDifference>& differences) {
    // The differences are copied, so Activate still works after the caller's vector is gone.
    differences_ = differences;
    const QString file = QString::fromStdString(oldName);
    const QString second = QString::fromStdString(newName);
    // Without a second name the working image is the new side.
    const bool twoFiles = !newName.empty();
    const QString subject = twoFiles ? tr("%1 and %2").arg(file, second) : file;
    // With one name the title reads "Compare with X"; with two it reads "Compare X and Y".
    setWindowTitle(tr("Compare %1%2").arg(twoFiles ? QString() : tr("with ")).arg(subject));
    list_->setHeaderLabels({tr("Sheet"), tr("Setting"), tr("In %1").arg(file),
                            twoFiles ? tr("In %1").arg(second) : tr("Now")});
    list_->clear();
    for (const CellDifference& d : differences_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(d.sheetCaption));
        item->setText(1, QString::fromStdString(d.cell));
        // Newlines become spaces so that each setting stays on one row of the list.
        item->setText(2, QString::fromStdString(d.oldText).replace('\n', ' '));
        item->setText(3, QString::fromStdString(d.newText).replace('\n', ' '));
    }
    for (int c = 0; c < 4; ++c) list_->resizeColumnToContents(c);
    // The summary picks one of three wordings by count: none, exactly one, or n, for example "3
    // settings differ from X".
    const int n = static_cast<int>(differences_.size());
    if (twoFiles) {
        if (n == 0) summary_->setText(tr("The settings of %1 are the same.").arg(subject));
        else if (n == 1) summary_->setText(tr("1 setting differs between %1. Double-click the line to go to it in the open document.").arg(subject));
        else summary_->setText(tr("%1 settings differ between %2. Double-click a line to go to the setting in the open document.").arg(n).arg(subject));
    } else {
        if (n == 0) summary_->setText(tr("The settings are the same as in %1.").arg(file));
        else if (n == 1) summary_->setText(tr("1 setting differs from %1. Double-click the line to go to it.").arg(file));
        else summary_->setText(tr("%1 settings differ from %2. Double-click a line to go to the setting.").arg(n).arg(file));
    }
    // Calling raise() after show() brings an already open, non-modal window back to the front.
    show();
    raise();
}

QString CompareWindow::Summary() const { return summary_->text(); }

void CompareWindow::Activate(int n) {
    // Out-of-range rows and an empty jump callback do nothing.
    if (n < 0 || n >= static_cast<int>(differences_.size()) || !jump_) return;
    jump_(differences_[static_cast<size_t>(n)]);
}
