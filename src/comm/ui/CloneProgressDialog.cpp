#include "comm/ui/CloneProgressDialog.h"

#include "base/PlaceOver.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

CloneProgressBar::CloneProgressBar(CloneProcedures& procedures, QWidget* parent)
    : QWidget(parent), procedures_(procedures) {}

void CloneProgressBar::paintEvent(QPaintEvent*) {
    procedures_.AdvanceAnimation();
    const int filled = procedures_.FilledSegments();
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(rect(), window);
    for (int i = 0; i < CloneProcedures::kSegments; ++i) {
        const BarSegment s = ProgressBarSegment(i, width());
        painter.fillRect(s.left, 0, s.width, height(), i < filled ? highlight : window);
    }
}

CloneProgressDialog::CloneProgressDialog(CloneProcedures& procedures, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), procedures_(procedures) {
    // A guarded write shows which of its steps runs (backup, write, verify).
    const std::string& phase = procedures_.Phase();
    setWindowTitle(phase.empty() ? QStringLiteral("Cloning")
                                 : QStringLiteral("Cloning (%1)").arg(QString::fromStdString(phase)));
    setAttribute(Qt::WA_DeleteOnClose, false);
    panel_ = new QFrame(this);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setLineWidth(1);
    const int bevel = panel_->frameWidth();
    panel_->setGeometry(kPanelLeft, kPanelTop, kBarWidth + 2 * bevel, kPanelHeight);
    bar_ = new CloneProgressBar(procedures, panel_);
    bar_->setGeometry(panel_->contentsRect());
    // Below the bar, right-aligned with it; the dialog grows by its height.
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    const QSize button = cancel_->sizeHint();
    const int width = panel_->width() + kMargin;
    cancel_->setGeometry(width - kPanelLeft - button.width(), kPanelTop + kPanelHeight + kPanelTop, button.width(),
                         button.height());
    setFixedSize(width, panel_->height() + kMargin + button.height());
    // The procedures may end the operation and close this dialog from
    // inside the click: the dialog is deleted only later (CloseProgress).
    connect(cancel_, &QPushButton::clicked, this, [this] { procedures_.Cancel(); });
}

void CloneProgressDialog::reject() {
    if (procedures_.Finished()) QDialog::reject();
}

void CloneProgressDialog::closeEvent(QCloseEvent* event) {
    if (procedures_.Finished()) event->accept();
    else event->ignore();
}

QtCloneUi::QtCloneUi(CloneProcedures& procedures, QWidget* mainWindow)
    : procedures_(procedures), mainWindow_(mainWindow) {}

QtCloneUi::~QtCloneUi() { CloseProgress(); }

void QtCloneUi::DisableMainWindow() {
    if (mainWindow_) mainWindow_->setEnabled(false);
    // Disabling the owner disables its child windows too; the dialog would
    // then paint its bar in the greyed-out colours.
    if (dialog_) dialog_->setEnabled(true);
}

void QtCloneUi::EnableMainWindow() {
    if (!mainWindow_) return;
    mainWindow_->setEnabled(true);
    mainWindow_->activateWindow();
    mainWindow_->setFocus();
}

void QtCloneUi::OpenProgress() {
    if (dialog_) return;
    dialog_ = new CloneProgressDialog(procedures_, mainWindow_);
    if (mainWindow_) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
        dialog_->move(PlaceOverPosition(QRect(QPoint(0, 0), dialog_->frameGeometry().size()),
                                        mainWindow_->frameGeometry(), work));
    }
    dialog_->show();
    DisableMainWindow();
}

void QtCloneUi::RepaintProgress() {
    if (dialog_) dialog_->Bar()->repaint();
}

void QtCloneUi::CloseProgress() {
    if (!dialog_) return;
    CloneProgressDialog* d = dialog_;
    dialog_ = nullptr;
    d->hide();
    // Not deleted at once: this may run inside the dialog's own Cancel click.
    d->deleteLater();
}
