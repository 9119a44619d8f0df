#pragma once
// The small windows a cell opens, each a sheet in its own frame: the choice
// pop-up, the bit dialog, the text entry pop-up and the information window.
// The first three report back to the opening cell as an edit call with
// commit mode 2 and `link` carrying the answer, at most once.
#include "definitions/CellDialogs.h"
#include "definitions/DisplayPreview.h"
#include "definitions/SheetLayout.h"

#include <QFrame>
#include <QPointer>

#include <memory>
#include <string>

class BitDialogDefinition;
class ImageList;
class QLineEdit;
class QPushButton;
class SheetPage;
class TextStore;
struct Notification;

// Where a pop-up of size `window` goes for an owner cell (screen
// coordinates): below the cell, 8 pixels in; above it or at the bottom of
// the work area when it does not fit below; moved left to end at the work
// area's right edge (or at the cell's left edge when it sits at the bottom
// and there is room).
QPoint PopupPosition(const QRect& cell, const QSize& window, const QRect& workArea);

// Radio character codes <-> edit box text: printable ASCII stays, the user
// characters 16-31 become U+E010-U+E01F, other codes a space.
QString RadioBytesToEditText(const std::string& bytes);
std::string EditTextToRadioBytes(const QString& text);
bool RadioAcceptsCharacter(int code);

// Common frame of the three pop-ups.
class SheetPopup : public QFrame {
    Q_OBJECT
public:
    SheetPopup(QWidget* mainWindow, const CellContext& origin, CellServer* server);
    ~SheetPopup() override;

    bool Done() const { return done_; }
    // Closes without a result.
    void Cancel();
    // Places the window at the owner cell and shows it.
    void ShowAtOwner();

protected:
    // Reports link (label, index, input text) to the owner cell once.
    void Report(CellContext& link);
    // Notification 21 and loss of activation: the bit dialog and the text
    // entry accept, the choice pop-up closes.
    virtual void FinishNow() { Cancel(); }
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    CellContext owner_;
    CellSpec ownerCell_;
    CellServer* server_;
    bool done_ = false;

private:
    static void OnNotification(void* self, const Notification& n);
};

class ChoicePopup : public SheetPopup {
    Q_OBJECT
public:
    ChoicePopup(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store,
                const std::string& sheetKey, int startLabel, int startIndex, int linkLabel, const ImageList* images);
    SheetPage* Sheet() const { return sheet_; }

private:
    SheetPage* sheet_;
};

class BitDialog : public SheetPopup, private CellServer {
    Q_OBJECT
public:
    BitDialog(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store, uint32_t set,
              int lo, int hi, int headerMode, int markStyle, const std::string& sheetKey, const ImageList* images);
    ~BitDialog() override;
    SheetPage* Sheet() const { return sheet_; }
    uint32_t Set() const { return set_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    void Accept();

protected:
    void FinishNow() override { Accept(); }

private:
    uint8_t DispatchCell(CellContext& ctx, bool fromEditor) override;

    std::unique_ptr<BitDialogDefinition> definition_;
    uint32_t set_;
    int lo_, hi_, markStyle_;
    int bitsLabel_;
    SheetPage* sheet_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class TextEntryPopup : public SheetPopup, private CellServer {
    Q_OBJECT
public:
    TextEntryPopup(QWidget* mainWindow, const CellContext& origin, CellServer* server, TextStore& store,
                   const std::string& bytes, int length, const uint8_t* patterns, bool selectAll,
                   const ImageList* images);
    QLineEdit* Edit() const { return edit_; }
    SheetPage* Palette() const { return palette_; }
    QWidget* Preview() const { return preview_; }
    std::string Bytes() const;
    // Where the preview puts its dots, in the preview widget's coordinates.
    DisplayPreviewGeometry PreviewDots() const;
    void Accept();

protected:
    void FinishNow() override { Accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint8_t DispatchCell(CellContext& ctx, bool fromEditor) override;
    void Insert(int code);

    int length_;
    uint8_t patterns_[80] = {};
    QLineEdit* edit_ = nullptr;
    QWidget* preview_ = nullptr;
    SheetPage* palette_ = nullptr;
};

// A read-only sheet with an OK button; the owner is disabled while it exists.
class InfoWindow : public QFrame {
    Q_OBJECT
public:
    InfoWindow(QWidget* owner, const std::string& caption, TextStore& store, const std::string& sheetKey,
               const ImageList* images, CellServer* server);
    ~InfoWindow() override;
    SheetPage* Sheet() const { return sheet_; }
    QPushButton* OkButton() const { return ok_; }

private:
    QPointer<QWidget> owner_;
    SheetPage* sheet_;
    QPushButton* ok_;
};

// The dialog seam the cell dispatcher calls.
class SheetWindows : public CellDialogs {
public:
    SheetWindows(QWidget* mainWindow, TextStore& store, CellServer* server, const ImageList* images)
        : mainWindow_(mainWindow), store_(store), server_(server), images_(images) {}

    void OpenChoiceList(CellContext& origin, const std::string& listKey, int kind, int currentValue) override;
    void OpenBitDialog(CellContext& origin, uint32_t set, int lo, int hi, int headerMode, int markStyle,
                       const std::string& sheetKey) override;
    void OpenTextEntry(CellContext& origin, const std::string& bytes, int length, const uint8_t* patterns,
                       bool selectAll) override;
    // The dot editor belongs to the character editor; not built here: nothing opens, nothing is reported.
    void OpenDotEditor(CellContext& origin, const std::string& dots, int dotSize) override {}
    InfoWindow* OpenInfoWindow(QWidget* owner, const std::string& caption, const std::string& sheetKey);

    // The pop-up opened last while it exists (tests drive it).
    SheetPopup* Current() const { return current_; }

private:
    QWidget* mainWindow_;
    TextStore& store_;
    CellServer* server_;
    const ImageList* images_;
    QPointer<SheetPopup> current_;
};
