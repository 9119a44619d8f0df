#pragma once
// The editor of one user-defined display character (5 x 8 dots): an
// enlarged dot grid to paint on with the pen, rectangle and shift tools, an
// actual-size preview, a clear button and OK/Cancel. OK reports the pattern
// to the calling cell through the cell server (link label Flex0, the 40 dots
// as input text, commit mode 2). Shown without waiting, but window-modal:
// the main window takes no input while it is open.
#include "definitions/CellContext.h"
#include "definitions/CellDialogs.h"
#include "shell/CharacterPattern.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class ImageList;
class QActionGroup;
class QPushButton;
class QToolBar;
class TextStore;

class CharacterEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDotsWide = 5;
    static constexpr int kDotsHigh = 8;
    // Tool bar image indexes.
    static constexpr int kImagePen = 10;
    static constexpr int kImageRectangle = 11;
    static constexpr int kImageShift = 12;
    static constexpr int kImageClear = 0;

    // origin is copied (its definition too): the editor answers that cell.
    CharacterEditor(QWidget* mainWindow, CellServer& server, TextStore& text, const CellContext& origin,
                    const std::string& dots, int dotSize, const ImageList* toolIcons = nullptr);
    ~CharacterEditor() override;

    // The edge of an enlarged dot: at least 14 pixels, scaled by the font
    // percentage.
    static int DotSizeFor(int fontPercentage);

    CharacterPattern& Pattern() { return pattern_; }
    QWidget* DotBox() const { return dotBox_; }
    QWidget* PreviewBox() const { return previewBox_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    int DotSize() const { return dotSize_; }
    // The pixel rectangle of dot (x, y) in the dot box.
    QRect DotRect(int x, int y) const;
    // The dot under a dot-box pixel position (may lie outside the grid).
    QPoint DotAt(const QPoint& pos) const;

    // Tool bar buttons by image index (kImage*).
    void ToolClicked(int imageIndex);

private:
    class DotView;
    class PreviewView;
    void BuildToolBar(const ImageList* icons);
    void OnOk();
    void Repaint();
    void SyncToolButtons();

    QWidget* mainWindow_;
    CellServer& server_;
    TextStore& text_;
    CellSpec originCell_;
    CellContext origin_;
    CharacterPattern pattern_;
    int dotSize_;
    QWidget* dotBox_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QActionGroup* tools_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The entry for the dialog seam's dot editor: opens the editor for origin
// over mainWindow (placed next to the calling cell's rectangle when it has
// one) and returns at once; the dialog deletes itself when it closes.
CharacterEditor* OpenCharacterEditor(QWidget* mainWindow, CellServer& server, TextStore& text,
                                     const CellContext& origin, const std::string& dots, int dotSize,
                                     const ImageList* toolIcons = nullptr);

// The cells' dialog seam with this editor as the dot editor; every other
// dialog goes to `inner` (the sheet windows). The dot size follows the
// font percentage preference at the moment the editor opens.
class CharacterEditorDialogs : public CellDialogs {
public:
    CharacterEditorDialogs(CellDialogs& inner, QWidget* mainWindow, CellServer& server, TextStore& text,
                           std::function<int()> fontPercentage, const ImageList* toolIcons = nullptr)
        : inner_(inner), mainWindow_(mainWindow), server_(server), text_(text),
          fontPercentage_(std::move(fontPercentage)), toolIcons_(toolIcons) {}

    void OpenChoiceList(CellContext& origin, const std::string& listKey, int kind, int currentValue) override {
        inner_.OpenChoiceList(origin, listKey, kind, currentValue);
    }
    void OpenBitDialog(CellContext& origin, uint32_t set, int lo, int hi, int headerMode, int markStyle,
                       const std::string& sheetKey) override {
        inner_.OpenBitDialog(origin, set, lo, hi, headerMode, markStyle, sheetKey);
    }
    void OpenTextEntry(CellContext& origin, const std::string& bytes, int length, const uint8_t* patterns,
                       bool selectAll) override {
        inner_.OpenTextEntry(origin, bytes, length, patterns, selectAll);
    }
    void OpenDotEditor(CellContext& origin, const std::string& dots, int dotSize) override {
        const int size = fontPercentage_ ? CharacterEditor::DotSizeFor(fontPercentage_()) : dotSize;
        OpenCharacterEditor(mainWindow_, server_, text_, origin, dots, size, toolIcons_);
    }

private:
    CellDialogs& inner_;
    QWidget* mainWindow_;
    CellServer& server_;
    TextStore& text_;
    std::function<int()> fontPercentage_;
    const ImageList* toolIcons_;
};
