// The print command's job: the progress box while the sheets print tick by
// tick, the main window disabled meanwhile, and the stop button.
#include "shell/ui/PrintJob.h"

#include "shell/ui/PrintTestSupport.h"
#include "support/LineStore.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every test gets a shown, enabled main window and a print source that reads the overlay texts and
// serves no cells, so the job's effect on the main window can be watched.
class PrintJobTest : public testing::Test {
protected:
    PrintJobTest() {
        source_.text = &store_.Store();
        source_.server = &server_;
        main_.resize(300, 200);
        main_.show();
    }
    // The job gets sole ownership of the PDF writer at 300 dpi and reports its page count through
    // Finished into pages_.
    PrintJob* Start(const std::vector<std::string>& sheets, const std::string& name) {
        auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(dir_.File(name)));
        pdf->setResolution(300);
        PrintJob* job = PrintJob::Run(&main_, source_, sheets, std::move(pdf));
        QObject::connect(job, &PrintJob::Finished, [this](int pages) { pages_ = pages; });
        return job;
    }

    LineStore store_{PrintOverlay(12), true};
    NoCells server_;
    SheetPrintSource source_;
    QWidget main_;
    TempDir dir_;
    // Stays -1 until Finished fires, which is what the waits below poll for.
    int pages_ = -1;
};

TEST_F(PrintJobTest, SheetsPrintTickByTickWhileTheMainWindowWaits) {
    // A QPointer turns null once the job deletes itself, so it can be checked afterwards without
    // touching freed memory.
    QPointer<PrintJob> job = Start({"N", "N", "N"}, "all.pdf");
    ASSERT_TRUE(job);
    EXPECT_FALSE(main_.isEnabled());
    EXPECT_TRUE(job->Box()->isVisible());
    EXPECT_EQ(job->BoxLabel()->text(), "Printing the sheets.");
    EXPECT_EQ(job->StopButton()->text(), "Stop");
    // Run returns before any sheet is printed; the pages come on later event-loop ticks.
    EXPECT_EQ(job->PagesPrinted(), 0) << "nothing before the first tick";
    ASSERT_TRUE(PumpEventsUntil([&] { return pages_ >= 0; }, 5000));
    EXPECT_EQ(pages_, 3);
    EXPECT_TRUE(main_.isEnabled());
    // A file past 100 bytes shows that pages actually reached the PDF.
    EXPECT_GT(ReadFileBytes(dir_.File("all.pdf")).size(), 100u);
    // A short pump lets the job's deferred self-deletion run.
    PumpEventsFor(10);
    EXPECT_TRUE(job.isNull()) << "the job released itself";
}

TEST_F(PrintJobTest, StopEndsTheJobAfterTheCurrentSheet) {
    QPointer<PrintJob> job = Start({"N", "W", "W", "W", "W"}, "stopped.pdf");
    // Waits for the first sheet, so the stop lands with the wide sheets still to come.
    ASSERT_TRUE(PumpEventsUntil([&] { return job && job->PagesPrinted() >= 1; }, 5000));
    QTest::mouseClick(job->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpEventsUntil([&] { return pages_ >= 0; }, 2000)) << "ends within a tick";
    // The bound counts the narrow sheet plus four pages for each of the four wide sheets; a
    // stopped job stays below it.
    EXPECT_LT(pages_, 1 + 4 * 4) << "the remaining sheets were skipped";
    EXPECT_TRUE(main_.isEnabled());
}

}  // namespace
