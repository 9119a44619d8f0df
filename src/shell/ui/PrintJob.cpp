/*
 * Runs one print command without blocking the window. PrintSheets picks the output device: the
 * print dialog when a printer is installed, otherwise a PDF save dialog. Run wraps that device in
 * a SheetPrinter and starts a timer, and each Tick prints the next sheet reference. The main
 * window is disabled from construction until Finish. Finish stops the timer, ends the document,
 * releases the device, hides the box, re-enables the window, emits Finished with the page count
 * and schedules the job's own deletion. The stop button and the box's reject only set the
 * printer's abort flag, and the next Tick acts on it.
 */
#include "shell/ui/PrintJob.h"

#include "base/PlaceOver.h"
#include "base/Prompt.h"
#include "base/TextStore.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
// Converts through the local 8-bit encoding, so text-store strings are read as locale-encoded
// bytes rather than UTF-8.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
}  // namespace

PrintJob::PrintJob(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references,
                   std::unique_ptr<QPagedPaintDevice> device)
    : mainWindow_(mainWindow), references_(std::move(references)), device_(std::move(device)) {
    // The settings are read once and feed both the printer's page layout and the box's captions.
    const PrintSettings settings = ReadPrintSettings(*source.text);
    printer_ = std::make_unique<SheetPrinter>(*device_, source, settings);
    // Finish is the only place that re-enables the window, so every path out of a constructed job,
    // including Run's failure path, has to go through Finish.
    if (mainWindow_) mainWindow_->setEnabled(false);
    BuildBox(settings);
    // The timer is created stopped; Run starts it only after Begin succeeds, so no Tick reaches a
    // printer that has not begun.
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &PrintJob::Tick);
}

// The box has no parent (see BuildBox), so it is not deleted with the job; the label and button
// are its children and go with it.
PrintJob::~PrintJob() {
    delete box_;
}

void PrintJob::BuildBox(const PrintSettings& settings) {
    // Not a child of the main window: a disabled owner would disable the
    // box and its stop button with it.
    box_ = new QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                    Qt::WindowTitleHint);
    box_->setWindowTitle(Q(settings.boxCaption));
    label_ = new QLabel(box_);
    label_->setTextFormat(Qt::PlainText);
    label_->setText(Q(settings.boxText));
    label_->adjustSize();
    stop_ = new QPushButton(Q(settings.boxButton), box_);
    stop_->setDefault(true);
    stop_->adjustSize();
    stop_->setFixedWidth(static_cast<int>(1.2 * label_->width()));
    // Everything is sized from the label. Example: a 100×20 label and a 30-pixel button give a
    // 120-wide button, a 200×150 box, the label at (50, 40) and the button at (40, 105).
    const int width = 2 * label_->width();
    const int height = 3 * (label_->height() + stop_->height());
    box_->setFixedSize(width, height);
    label_->move((width - label_->width()) / 2, 2 * label_->height());
    stop_->move((width - stop_->width()) / 2, static_cast<int>(height - 1.5 * stop_->height()));
    connect(stop_, &QPushButton::clicked, this, [this] { printer_->Abort(); });
    connect(box_, &QDialog::rejected, this, [this] { printer_->Abort(); });  // Escape stops as well
    // Falls back from the main window's screen to the primary screen, and then to a fixed 1024×768
    // area, so the box can still be placed when no screen is reported.
    const QScreen* screen = mainWindow_ && mainWindow_->screen() ? mainWindow_->screen()
                                                                 : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect owner = mainWindow_ ? mainWindow_->frameGeometry() : work;
    // Only the frame's size is used here: an origin-based rectangle of that size is placed over
    // the owner within the work area.
    box_->move(PlaceOverPosition(QRect(QPoint(0, 0), box_->frameGeometry().size()), owner, work));
    box_->show();
}

PrintJob* PrintJob::Run(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references,
                        std::unique_ptr<QPagedPaintDevice> device) {
    auto* job = new PrintJob(mainWindow, source, std::move(references), std::move(device));
    // On failure Finish still runs, so the window is re-enabled and the job deletes itself; the
    // caller gets nullptr and has no job to hold.
    if (!job->printer_->Begin()) {
        AppPrompt().Ask(source.text->GetMessage("GI_Sys_Printer_NoPrinter"), source.text->GetText("GI_Sys_AppTitle"),
                        PromptIcon::Error, PromptButtons::Ok);
        job->Finish();
        return nullptr;
    }
    job->timer_->start();
    return job;
}

void PrintJob::Tick() {
    // Ignores a timeout that was already queued before Finish stopped the timer.
    if (finished_) return;
    // next_ advances even when a sheet is skipped after a stop, so the check below ends the job on
    // that same tick.
    if (next_ < references_.size() && !printer_->Aborted()) printer_->PrintSheet(references_[next_]);
    ++next_;
    // After a stop every remaining sheet is skipped at once.
    if (next_ >= references_.size() || printer_->Aborted()) Finish();
}

void PrintJob::Finish() {
    if (finished_) return;
    finished_ = true;
    if (timer_) timer_->stop();
    // End comes before the device is released, because the painter is still open on that device.
    printer_->End();
    const int pages = printer_->PageCount();
    device_.reset();  // a PDF file is complete once its writer is gone
    if (box_) box_->hide();
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
        mainWindow_->activateWindow();
    }
    emit Finished(pages);
    // Deletion is deferred because Finish runs inside Tick or Run, and the object has to outlive
    // that call.
    deleteLater();
}

PrintJob* PrintSheets(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references) {
    // An empty list or a missing text store shows no dialog and prints nothing.
    if (references.empty() || source.text == nullptr) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setCopyCount(1);
    // Full-page mode leaves margins to SheetPrinter, which takes them from the print settings.
    printer->setFullPage(true);
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        QPrintDialog dialog(printer.get(), mainWindow);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    } else {
        // No printer installed: a PDF file is always possible.
        const QString path = QFileDialog::getSaveFileName(mainWindow, Q(source.text->GetText("GI_Sys_AppTitle")),
                                                          QString(), QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty()) return nullptr;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        // A4 is forced only on this PDF fallback; with the print dialog, the page size chosen
        // there stands.
        printer->setPageSize(QPageSize(QPageSize::A4));
    }
    return PrintJob::Run(mainWindow, source, std::move(references), std::move(printer));
}
