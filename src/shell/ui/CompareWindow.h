#pragma once
// The list of a comparison with a file or the radio: one line per setting
// whose shown text differs (sheet, setting, in the file, now), or of two
// files (sheet, setting, in the first, in the second); a double click takes
// the user to the cell of the working document's sheet.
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
    // Two files: old = first, new = second.
    void Show(const std::string& oldName, const std::string& newName, const std::vector<CellDifference>& differences);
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
