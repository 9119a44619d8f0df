#pragma once
// Icon lists the definitions refer to by index: the tree's list (also the
// marks of the sheets) and the tool bar's list. The pictures are drawn here
// in code, so they stay sharp on 1x and 2x screens.
#include <QIcon>
#include <QPixmap>

#include <vector>

class ImageList {
public:
    explicit ImageList(int size = 16) : size_(size) {}
    void Add(const QIcon& icon) { icons_.push_back(icon); }
    int Count() const { return static_cast<int>(icons_.size()); }
    int Height() const { return size_; }
    // An empty icon for an index outside the list.
    QIcon Icon(int index) const;
    // Picture `index` with picture `overlay` drawn small over its lower right
    // corner (the tree's warning marks); overlay < 0: the picture alone.
    QIcon Overlaid(int index, int overlay) const;
    // Draws picture `index` with its top-left corner at `at`, size x size.
    void Draw(class QPainter& painter, const QPoint& at, int index) const;

private:
    int size_;
    std::vector<QIcon> icons_;
};

// Index order is part of the definitions' contract.
enum TreeIcon {
    kTreeRig = 0, kTreeFolder01, kTreeNote01, kTreeNote02, kTreeBank0, kTreeBank1, kTreeBank2, kTreeBank3,
    kTreeWarnW = 8,  // conflict mark
    kTreeWarnE = 9,  // invalid mark
};
enum ToolbarIcon {
    kBarFileNew = 0, kBarFileOpen, kBarFileSave, kBarCom1, kBarCom2, kBarCom3, kBarCom4,
    kBarCloneRead, kBarCloneWrite, kBarCloneInfo, kBarPcgPen, kBarPcgFill, kBarPcgSlider,
};

// imgIcon_Tree_*: 10 pictures.
const ImageList& TreeIcons();
// imgIcon_Bar_*: 13 pictures.
const ImageList& ToolbarIcons();
