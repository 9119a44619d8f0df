#pragma once
// A print command from the menus: the printer (or a PDF file when no printer
// is installed), the modeless progress box with its stop button, and the
// sheets printed one per 50 ms tick so the box stays responsive. The main
// window is disabled until the job ends.
#include "shell/ui/SheetPrinter.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QTimer;

class PrintJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    // Prints onto an already chosen device (owned by the job from now on):
    // the box shows at once, the sheets follow tick by tick. Returns the job;
    // it deletes itself when it ends (after the last sheet or a stop).
    static PrintJob* Run(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references,
                         std::unique_ptr<QPagedPaintDevice> device);

    QDialog* Box() const { return box_; }
    QLabel* BoxLabel() const { return label_; }
    QPushButton* StopButton() const { return stop_; }
    int PagesPrinted() const { return printer_ ? printer_->PageCount() : 0; }

signals:
    // Emitted once at the end with the number of pages printed.
    void Finished(int pages);

private:
    PrintJob(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references,
             std::unique_ptr<QPagedPaintDevice> device);
    ~PrintJob() override;
    void BuildBox(const PrintSettings& settings);
    void Tick();
    void Finish();

    QPointer<QWidget> mainWindow_;
    std::vector<std::string> references_;
    size_t next_ = 0;
    std::unique_ptr<QPagedPaintDevice> device_;
    std::unique_ptr<SheetPrinter> printer_;
    QDialog* box_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer* timer_ = nullptr;
    bool finished_ = false;
};

// The menu commands' entry: references holds the current sheet's reference
// (Print current) or every tree node's in display order (Print all). With a
// printer installed the print dialog chooses it (it also offers PDF output);
// without one a PDF file is asked for. Nothing is printed when the user
// cancels; GI_Sys_Printer_NoPrinter is shown only when no output at all can
// be had. Returns the job, or nullptr when nothing is printed.
PrintJob* PrintSheets(QWidget* mainWindow, const SheetPrintSource& source, std::vector<std::string> references);
