#pragma once
// The list of a comparison with a file: one line per setting whose shown
// text differs (sheet, setting, in the file, now); a double click takes the
// user to the cell.
#include "shell/ImageCompare.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CompareWindow : public QDialog {
    Q_OBJECT
public:
    using Jump = std::function<void(const CellDifference&)>;
    CompareWindow(QWidget* parent, Jump jump);

    void Show(const std::string& fileName, const std::vector<CellDifference>& differences);
    QTreeWidget* List() const { return list_; }
    QString Summary() const;
    // What a double click on line n does.
    void Activate(int n);

private:
    Jump jump_;
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
    std::vector<CellDifference> differences_;
};
