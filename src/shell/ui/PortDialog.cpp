/*
 * Asks for a port number in a fixed-size dialog whose geometry is computed from font measurements.
 * While the user types, the edit's text is parsed and, when the number is within
 * kLowestPort..kHighestPort, describe_ fills the device line. OK checks the same range again: an
 * out-of-range number raises an error prompt and keeps the dialog open, otherwise it stores the
 * number and accepts. ShowPortDialog places the dialog, runs it modally and writes back the port
 * only on acceptance.
 */
#include "shell/ui/PortDialog.h"

#include "base/PlaceOver.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "comm/PortDevice.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Texts from the store are decoded with the local 8-bit codec.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

int TextWidth(const QFontMetrics& fm, const QString& s) { return fm.horizontalAdvance(s); }
int TextHeight(const QFontMetrics& fm, const QString& s) { return fm.size(0, s).height(); }

}  // namespace

PortDialog::PortDialog(QWidget* owner, TextStore& text, int currentPort, std::function<std::string(int)> describe)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      text_(text),
      port_(currentPort),
      describe_(describe ? std::move(describe) : std::function<std::string(int)>(&DescribePort)) {
    setWindowTitle(Q(text_.GetText("GI_AppInd_Opt_ComSel_Caption")));
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);  // ampersands shown as they are
    notice_->setText(Q(text_.GetMessage("GI_AppInd_Opt_ComSel_Notice")));
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(4);
    // setText runs before the textChanged connection, so the initial text does not trigger
    // ShowDevice; the explicit call at the end of the constructor fills the device line instead.
    edit_->setText(QString::number(currentPort));
    edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
    device_ = new QLabel(this);
    device_->setTextFormat(Qt::PlainText);
    device_->setWordWrap(true);
    ok_ = new QPushButton(Q(text_.GetLine("GI_AppInd_Opt_ComSel_Buttons", 0)), this);
    cancel_ = new QPushButton(Q(text_.GetLine("GI_AppInd_Opt_ComSel_Buttons", 1)), this);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &PortDialog::OnOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
    connect(edit_, &QLineEdit::textChanged, this, &PortDialog::ShowDevice);
    Layout();
    ShowDevice();
}

void PortDialog::Layout() {
    const QFontMetrics fm(font());
    // The height of "W" serves as the margin unit for the whole layout.
    const int w = TextHeight(fm, QStringLiteral("W"));
    notice_->adjustSize();
    notice_->move(w, w);

    const int editTop = notice_->y() + notice_->height() + w / 2;
    // The edit is indented by the width of "WW" from the notice's left edge.
    const int editLeft = TextWidth(fm, QStringLiteral("WW")) + notice_->x();
    // The edit's height is measured from a fixed sample text, so that text fits inside it.
    const int editHeight = TextHeight(fm, QString::fromUtf8("255WW\u8a2d\u5b9a"));
    edit_->setGeometry(editLeft, editTop, TextWidth(fm, QStringLiteral("255WWWW")), editHeight);

    const int okWidth = TextWidth(fm, Q(text_.GetText("GI_AppInd_Opt_ComSel_SizeOfButtons")));
    const int okHeight = 2 * TextHeight(fm, ok_->text());
    // The buttons start four edit heights below the edit's top. For example, with editTop 60 and
    // editHeight 20, cancelTop is 140.
    const int cancelTop = editTop + 4 * editHeight;
    // Cancel lines up with the notice's right edge, and OK sits to its left with a gap of half a
    // button height.
    const int cancelLeft = notice_->x() + notice_->width() - okWidth;
    cancel_->setGeometry(cancelLeft, cancelTop, okWidth, okHeight);
    ok_->setGeometry(cancelLeft - okWidth - okHeight / 2, cancelTop, okWidth, okHeight);

    // The device line sits in the room between the edit and the buttons.
    const int deviceTop = editTop + editHeight + w / 2;
    device_->setGeometry(editLeft, deviceTop, notice_->x() + notice_->width() - editLeft,
                         cancelTop - deviceTop - w / 4);

    // The width is the notice plus equal margins on both sides. The height ends half a button
    // height below the buttons.
    setFixedSize(2 * notice_->x() + notice_->width(), static_cast<int>(cancelTop + 1.5 * okHeight));
}

int PortDialog::ReadPortNumber(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    long value = 0;
    // Parsing stops at the first non-digit, so " 12ab " gives 12 and "-5" or "" gives 0.
    for (size_t i = begin; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Parsing stops once the value exceeds 1000000. For example, "99999999" stops at 9999999,
        // so a long value never overflows.
        if (value > 1000000) break;  // far out of range already; no overflow
    }
    return static_cast<int>(value);
}

void PortDialog::ShowDevice() {
    const int n = ReadPortNumber(edit_->text().toStdString());
    // Out-of-range input such as "0" or "300" clears the device line.
    if (n < kLowestPort || n > kHighestPort) {
        device_->clear();
        return;
    }
    device_->setText(Q(describe_(n)));
}

void PortDialog::OnOk() {
    const int n = ReadPortNumber(edit_->text().toStdString());
    // On out-of-range input, port_ keeps its old value and the dialog stays open with focus back
    // in the edit.
    if (n < kLowestPort || n > kHighestPort) {
        AppPrompt().Ask(text_.GetMessage("GI_AppInd_Opt_ComSel_OutofRange"), text_.GetText("GI_Sys_AppTitle"),
                        PromptIcon::Error, PromptButtons::Ok);
        edit_->setFocus();
        return;
    }
    port_ = n;
    accept();
}

bool ShowPortDialog(QWidget* owner, TextStore& text, int& comPort) {
    PortDialog dialog(owner, text, comPort);
    const QRect ownerRect = owner ? owner->frameGeometry() : QRect();
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // Without a screen, a 1024x768 work area is assumed.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Only the dialog's size is given; the position is computed over the owner's frame, or over
    // the work area when there is no owner.
    dialog.move(PlaceOverPosition(QRect(QPoint(0, 0), dialog.frameGeometry().size()),
                                  ownerRect.isValid() ? ownerRect : work, work));
    if (dialog.exec() != QDialog::Accepted) return false;
    // comPort is written only when the dialog is accepted.
    comPort = dialog.Port();
    return true;
}
