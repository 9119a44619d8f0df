// The "Cloning" dialog and dialog placement (offscreen widgets).
#include "comm/CloneSession.h"
#include "comm/ui/CloneProgressDialog.h"
#include "comm/GuardedWrite.h"
#include "base/TextStore.h"
#include "base/PlaceOver.h"
#include "base/Prompt.h"
#include "support/CloneTestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Widgets need a QApplication, created before any test makes a plain one.
class GuiAppEnvironment : public ::testing::Environment {
public:
    // Does nothing if any application object already exists. Otherwise it chooses the offscreen
    // platform, unless the environment already names one, so the tests run without a display. The
    // application is never deleted and lives for the whole run.
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "test_comm";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};
// Registering at static initialisation makes gtest call SetUp before the first test runs.
[[maybe_unused]] ::testing::Environment* const kGuiEnv = ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

// This is false when a plain QCoreApplication was created first. Widget tests then skip instead of
// crashing.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Every case places a 290 x 48 window in a 1000 x 700 work area. The first case centres it: x =
// 100 + 55 = 155 and y = 100 + 126 = 226. In the second case the owner is narrower than the
// window, so (101 - 290) / 2 truncates to -94, giving x = 6 and y = 101. The last two cases are
// pushed back inside: 905 clamps to 1000 - 290 = 710, and negative positions clamp to 0.
TEST(PlaceOver, CentresOverOwnerThenKeepsInsideWorkArea) {
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect owner;
        QPoint expected;
    } const cases[] = {
        {QRect(100, 100, 400, 300), QPoint(100 + (400 - 290) / 2, 100 + (300 - 48) / 2)},
        {QRect(100, 100, 101, 51), QPoint(100 + (101 - 290) / 2, 100 + (51 - 48) / 2)},  // truncates toward zero
        {QRect(900, 680, 300, 60), QPoint(1000 - 290, 700 - 48)},                          // past right and bottom
        {QRect(-500, -400, 200, 100), QPoint(0, 0)},                                       // past left and top
    };
    // Only the window's size matters here, since the result is its top-left point.
    for (const auto& c : cases) EXPECT_EQ(PlaceOverPosition(QRect(0, 0, 290, 48), c.owner, work), c.expected);
    // A window wider than the work area ends at the work area's left edge.
    EXPECT_EQ(PlaceOverPosition(QRect(0, 0, 1200, 48), QRect(0, 0, 100, 100), work).x(), 0);
}

// The expected values fit a pitch of (width + 1) / 32 with one gap column per segment. For width
// 256 the pitch is 257 / 32 = 8, so segment 31 starts at 31 * 8 = 248.
TEST(ProgressBarSegments, ThirtyTwoSegmentsWithAGapColumn) {
    EXPECT_EQ(ProgressBarSegment(0, 256).left, 0);
    EXPECT_EQ(ProgressBarSegment(0, 256).width, 7);
    EXPECT_EQ(ProgressBarSegment(31, 256).left, 248);
    EXPECT_EQ(ProgressBarSegment(1, 287).left, 9);  // (287 + 1) / 32 = 9
}

// The fixture drives real clone procedures through the Qt progress UI, which is owned by a shown
// main window. The radio is simulated on port 1.
class CloneDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown checks the same condition, so a skipped test restores nothing it never swapped.
        if (!HaveWidgets()) GTEST_SKIP() << "a non-widget application object exists already";
        ASSERT_TRUE(sim.Ok());
        ASSERT_TRUE(text.SetSourceFile(BuiltDataPath("KTR3300.OVL")));
        // SetAppText and SetAppPrompt return the previous objects, and TearDown puts them back.
        // The scripted prompt records each question instead of showing a box.
        oldText = SetAppText(&text);
        oldPrompt = SetAppPrompt(&prompt);
        procedures.SetCodes(map::kModelCode, 0);
        procedures.SetImageSize(map::kMapSize);
        procedures.SetUi(&ui);
        // Every finished read passes its result through CheckReceivedImage. The context pointer is
        // unused, so nullptr is passed.
        procedures.SetImageCheck([](void*, CloneResult& r) { CheckReceivedImage(r); }, nullptr);
        // The owner has a fixed, visible geometry, so the dialog has a real window to centre over
        // and to disable.
        mainWindow.setGeometry(200, 150, 640, 480);
        mainWindow.show();
    }
    void TearDown() override {
        if (!HaveWidgets()) return;
        SetAppPrompt(oldPrompt);
        SetAppText(oldText);
    }

    SimRadio sim;
    // This is declared after sim because it needs sim.DevicePath() while being constructed.
    // Members are initialised in declaration order.
    ScopedPortDevice port{1, sim.DevicePath()};
    TextStore text;
    TextStore* oldText = nullptr;
    ScriptedPrompt prompt;
    Prompt* oldPrompt = nullptr;
    QMainWindow mainWindow;
    CloneProcedures procedures;
    // This is declared last, so it is built after and destroyed before the procedures and window
    // it refers to.
    QtCloneUi ui{procedures, &mainWindow};
};

// A guarded write names its step in the dialog's title, one after the other.
TEST_F(CloneDialogTest, GuardedWriteShowsItsPhasesInTheTitle) {
    TempDir backups;
    GuardedWriteOptions options;
    options.backupFolder = backups.Path();
    // The backup phase reads the full 16K image.
    options.readRanges = ImageRange16K;
    GuardedWrite guard(procedures);
    bool done = false;
    ASSERT_TRUE(guard.Start(SimRadio::MakeValidImage(ModelType::Lmr256), BodyRange16K, options,
                            [](void* self, const GuardedWriteResult& r) {
                                EXPECT_EQ(r.code, 0);
                                *static_cast<bool*>(self) = true;
                            },
                            &done));
    std::vector<QString> titles;
    // The predicate runs on every pump step and records a title only when it changes. Each phase
    // therefore appears once however long it lasts. The wait gives up after 60000 ms.
    PumpEventsUntil(
        [&] {
            if (CloneProgressDialog* d = ui.Dialog())
                if (titles.empty() || titles.back() != d->windowTitle()) titles.push_back(d->windowTitle());
            return done;
        },
        60000);
    ASSERT_TRUE(done);
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Cloning (backup)"), QStringLiteral("Cloning (write)"),
                                            QStringLiteral("Cloning (verify)")}));
}

TEST_F(CloneDialogTest, LayoutAndRefusalToCloseWhileRunning) {
    SimRadio::Config c = sim.GetConfig();
    // A silent radio keeps the read running until it times out with kNoResponse. This leaves the
    // dialog open long enough to inspect.
    c.fault = SimRadio::Fault::Silence;
    sim.SetConfig(c);
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(ImageRange8K, &ResultCatcher::Catch, &done));
    CloneProgressDialog* dialog = ui.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Cloning"));
    EXPECT_TRUE(dialog->isVisible());
    // The owner is disabled while the clone runs, but the dialog itself must stay usable.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(dialog->isEnabled()) << "the dialog must not be greyed out with its owner";
    // The dialog's 290 width is 16 + 258 + 16. The panel is two pixels wider than the 256-pixel
    // bar.
    EXPECT_EQ(dialog->Panel()->geometry(), QRect(16, 8, 258, 16));
    EXPECT_EQ(dialog->Bar()->width(), 256);
    // The Cancel button sits below the bar; the dialog grows by its height.
    QPushButton* cancel = dialog->CancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->size(), QSize(290, 48 + cancel->height()));
    EXPECT_GT(cancel->geometry().top(), dialog->Panel()->geometry().bottom());
    EXPECT_TRUE(dialog->rect().contains(cancel->geometry()));

    // Both close routes are refused while the read runs. processEvents lets any queued hide happen
    // before visibility is checked.
    dialog->close();
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());

    // The one prompt asked is the error box shown for the timeout.
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.result->code, clonecode::kNoResponse);
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_TRUE(mainWindow.isEnabled());
    ASSERT_EQ(prompt.Asked().size(), 1u);
}

TEST_F(CloneDialogTest, CancelButtonStopsAReadAtOnceAndAWriteWhenTheUserAgrees) {
    SimRadio::Config c = sim.GetConfig();
    c.fault = SimRadio::Fault::Silence;
    sim.SetConfig(c);

    ResultCatcher read;
    ASSERT_TRUE(procedures.StartRead(ImageRange8K, &ResultCatcher::Catch, &read));
    QPointer<CloneProgressDialog> dialog = ui.Dialog();
    ASSERT_TRUE(dialog);
    // The click is handled synchronously. A read stops without a question, so its callback has
    // already run with kCancelled when click() returns.
    dialog->CancelButton()->click();
    EXPECT_EQ(read.calls, 1);
    EXPECT_EQ(read.result->code, clonecode::kCancelled);
    EXPECT_EQ(ui.Dialog(), nullptr);
    EXPECT_TRUE(mainWindow.isEnabled());
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Cancelled.");
    // The dialog whose button ended it goes once the click is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);

    prompt.Clear();
    ResultCatcher write;
    ASSERT_TRUE(procedures.StartWrite(SimRadio::MakeValidImage(ModelType::Lmr128), BodyRange8K, &ResultCatcher::Catch,
                                      &write));
    dialog = ui.Dialog();
    ASSERT_TRUE(dialog);
    // The first stop question is answered No, so the write keeps going, its callback has not run
    // and the dialog stays.
    prompt.Queue(PromptAnswer::No);
    dialog->CancelButton()->click();
    EXPECT_EQ(write.calls, 0);
    EXPECT_TRUE(procedures.IsBusy());
    EXPECT_TRUE(dialog->isVisible());
    prompt.Queue(PromptAnswer::Yes);
    dialog->CancelButton()->click();
    EXPECT_EQ(write.calls, 1);
    EXPECT_EQ(write.result->code, clonecode::kCancelled);
    EXPECT_EQ(ui.Dialog(), nullptr);
    // The three prompts are the two stop questions followed by the "Cancelled." notice.
    ASSERT_EQ(prompt.Asked().size(), 3u);
    EXPECT_EQ(prompt.Asked()[0].text, CloneProcedures::kStopWriteQuestion);
    EXPECT_EQ(prompt.Asked()[2].text, "Cancelled.");
}

TEST_F(CloneDialogTest, BarPaintsFilledSegmentsInHighlight) {
    SimRadio::Config c = sim.GetConfig();
    // The simulator answers only up to 0x060F. 0x0610 : 0x0640 is 1552 : 1600, which is 97 : 100.
    c.readRange = {{0x0000, 0x060F}};  // 97 of 100 frames
    sim.SetConfig(c);
    const AddressRange hundred[] = {{0x0000, 0x063F}, {1, 0}};
    ResultCatcher done;
    ASSERT_TRUE(procedures.StartRead(hundred, &ResultCatcher::Catch, &done));
    ASSERT_TRUE(done.Wait());
    // All 32 segments are expected to be filled even though only 97 of the 100 frames arrived.
    ASSERT_EQ(procedures.FilledSegments(), 32);

    // This bar has no parent and paints from the finished procedures' state. grab() renders it
    // offscreen.
    CloneProgressBar bar(procedures, nullptr);
    bar.resize(256, 14);
    const QImage image = bar.grab().toImage();
    const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();
    const QRgb window = bar.palette().color(QPalette::Base).rgb();
    ASSERT_NE(highlight, window);
    // Row 5 lies inside the 14-pixel height. Column 0 starts segment 0, 7 is its gap, 248 starts
    // segment 31, and 255 is the last gap.
    EXPECT_EQ(image.pixel(0, 5), highlight);
    EXPECT_EQ(image.pixel(7, 5), window);    // the gap column after segment 0
    EXPECT_EQ(image.pixel(248, 5), highlight);
    EXPECT_EQ(image.pixel(255, 5), window);

    CloneProcedures idle;
    // Procedures that never ran have no filled segments, so the whole bar shows the Base colour.
    CloneProgressBar empty(idle, nullptr);
    empty.resize(256, 14);
    EXPECT_EQ(empty.grab().toImage().pixel(0, 5), window);
}

}  // namespace
