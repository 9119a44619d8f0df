// ktr3300-shots: renders the real main window offscreen into a PNG, for the
// pictures of the manual. It builds the window exactly as the program does
// (overlay next to the executable, a file or the model's factory settings),
// picks a tree node, optionally presses Enter on one cell of its sheet (which
// opens that cell's pop-up) and grabs the window, pop-up included.
//
// Runs with a private settings folder and lock, so neither the user's
// preferences nor a running program are touched.
#include "base/FatalStop.h"
#include "base/NotificationHub.h"
#include "base/Prompt.h"
#include "base/TextStore.h"
#include "definitions/CellContext.h"
#include "definitions/NameTables.h"
#include "definitions/ui/SheetPage.h"
#include "definitions/ui/SheetWindows.h"
#include "radio/MemoryMap.h"
#include "shell/AppController.h"
#include "shell/Preferences.h"
#include "shell/ui/NavigationTree.h"
#include "shell/ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Exit codes: kUsage for bad arguments and kFailed for any later failure; 0 means the picture was
// written or the node list printed.
constexpr int kUsage = 64;
constexpr int kFailed = 1;

// Prints the reason, when there is one, and then the usage text to stderr. It returns kUsage so
// callers can return its result directly as the exit code.
int Usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "ktr3300-shots: %s\n", why.c_str());
    std::fprintf(stderr,
                 "usage: ktr3300-shots [--model N] [--file FILE] [--size WxH] [--tree-width N]\n"
                 "                     [--node REFERENCE|CAPTION] [--select [CATEGORY.]LABEL[INDEX]]\n"
                 "                     [--enter] -o OUT.png\n"
                 "       ktr3300-shots [--model N] [--file FILE] --list-nodes\n"
                 "--model: 0-5, the model whose factory settings are shown without --file\n"
                 "--node: a tree node by its sheet reference or its caption\n"
                 "--select: the cell of the sheet to select (first selectable match)\n"
                 "--enter: press Enter on the selected cell (opens its list or text entry)\n"
                 );
    return kUsage;
}

// Runs the event loop in small slices until done() is true or timeoutMs has passed, without saying
// which happened, so callers test their condition again afterwards. The 1 ms sleep keeps the loop
// from spinning at full load.
void Pump(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Lets pending layouts, timers and paints run for a while.
void Settle(int ms) {
    Pump([] { return false; }, ms);
}

// Command-line settings with their defaults: model 0 and a 1000x700 window. A treeWidth of 0 keeps
// the splitter position the preferences give.
struct Options {
    int model = 0;
    std::string file;
    int width = 1000, height = 700;
    int treeWidth = 0;
    std::string node;
    std::string select;
    bool enter = false;
    bool listNodes = false;
    std::string out;
};

// Accepts "WxH" only, with nothing after H. For "1280x800", the first strtol must stop exactly at
// the 'x' (a=1280), and the second must reach the end (b=800). "1280x" gives b=0 and fails the
// range check. Width must be 400-4000 and height 200-4000.
bool ParseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long a = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long b = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || a < 400 || b < 200 || a > 4000 || b > 4000) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// The whole text must be a decimal number within lo..hi. Empty text is rejected, although strtol
// would yield 0 for it, and trailing characters such as "3a" are rejected as well.
bool ParseNumber(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns 0 on success, or the Usage exit code for the first problem found. args[0] is the program
// name and is skipped. An option given twice keeps its last value.
int Parse(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument as the option's value and advances i so the loop does not
        // read it as an option. It yields false when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--model") {
            if (!value(v) || !ParseNumber(v, 0, 5, o.model)) return Usage("--model takes 0-5");
        } else if (a == "--file") {
            if (!value(o.file)) return Usage("--file takes a file name");
        } else if (a == "--size") {
            if (!value(v) || !ParseSize(v, o.width, o.height)) return Usage("--size takes WxH (400x200 to 4000x4000)");
        } else if (a == "--tree-width") {
            if (!value(v) || !ParseNumber(v, 8, 2000, o.treeWidth)) return Usage("--tree-width takes 8-2000");
        } else if (a == "--node") {
            if (!value(o.node)) return Usage("--node takes a reference or caption");
        } else if (a == "--select") {
            if (!value(o.select)) return Usage("--select takes a cell name");
        } else if (a == "--enter") {
            o.enter = true;
        } else if (a == "--list-nodes") {
            o.listNodes = true;
        } else if (a == "-o") {
            if (!value(o.out)) return Usage("-o takes a file name");
        } else {
            return Usage("unknown argument '" + a + "'");
        }
    }
    // Only --list-nodes works without an output file.
    if (!o.listNodes && o.out.empty()) return Usage("-o OUT.png is needed");
    if (o.enter && o.select.empty()) return Usage("--enter needs --select");
    return 0;
}

// [CATEGORY.]LABEL[INDEX] as ktr3300-cli writes cells.
bool ParseCell(const std::string& text, int& category, int& label, int& index) {
    // For "A.B[3]": index is 3, category is the id of "A", and label is the id of "B". Without
    // brackets the index is 0. Without a dot the category stays -1, and SelectCell then tries
    // every category.
    std::string rest = text;
    category = -1;
    index = 0;
    const size_t open = rest.find('[');
    if (open != std::string::npos) {
        // Takes the text between '[' and the final character, which must be ']'. For "X[12]",
        // open=1 and the size is 5, so the length is 5-1-2=2, giving "12".
        if (rest.back() != ']' || !ParseNumber(rest.substr(open + 1, rest.size() - open - 2), 0, 999999, index))
            return false;
        rest = rest.substr(0, open);
    }
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        category = FindCategoryId(rest.substr(0, dot));
        if (category < 0 || category >= kCategoryCount) return false;
        rest = rest.substr(dot + 1);
    }
    label = FindLabelId(rest);
    // Only label ids from 1 to kLabelCount-1 are accepted.
    return label > 0 && label < kLabelCount;
}

QTreeWidgetItem* FindNode(const NavigationTree& tree, const std::string& wanted) {
    // The reference lookup runs first, so text that is both a reference and another node's caption
    // selects by reference. Otherwise the first node whose column-0 text matches exactly is used.
    if (QTreeWidgetItem* byReference = tree.FindByReference(wanted)) return byReference;
    const QString caption = QString::fromStdString(wanted);
    for (QTreeWidgetItem* node : tree.Nodes())
        if (node->text(0) == caption) return node;
    return nullptr;
}

// Finds the cell by its binding: a sheet may hold the same label in several
// categories, so without a category every category is tried in order.
bool SelectCell(SheetPage& sheet, int category, int label, int index) {
    // With a category given, only that category is tried.
    if (category >= 0) return sheet.SelectByBinding(category, label, index);
    for (int c = 0; c < kCategoryCount; ++c)
        if (sheet.SelectByBinding(c, label, index)) return true;
    return false;
}

// The main window, and the open pop-up drawn over it where it sits on the
// screen.
QImage Grab(QWidget& form, QWidget* over) {
    // The pop-up is painted at its offset from the window's top-left corner, with both corners in
    // global coordinates, so it lands where it sits on the screen. A hidden pop-up is left out.
    QImage image = form.grab().toImage();
    if (over != nullptr && over->isVisible()) {
        QPainter painter(&image);
        const QPoint at = over->mapToGlobal(QPoint(0, 0)) - form.mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, over->grab());
    }
    return image;
}

// The prompt, text store and hub hooks are installed before the controller and form exist. The
// controller and form live in the inner block, and the hooks are removed only after that block has
// destroyed them; the previous hub is put back.
int Run(const Options& o, const std::vector<std::string>& programArgs) {
    // Every question gets its safe answer, echoed so a script sees it.
    ScriptedPrompt prompt(&std::cerr);
    SetAppPrompt(&prompt);
    SetFatalUsesPrompt(true);

    // The process id in the name gives each run its own settings and lock. A false IsFirstInstance
    // means that lock could not be taken.
    Preferences preferences("KTR3300 shots " + std::to_string(QCoreApplication::applicationPid()),
                            Preferences::kUserPath, Preferences::kUserPath, ScreenSize{o.width, o.height});
    if (!preferences.IsFirstInstance()) {
        std::fprintf(stderr, "ktr3300-shots: cannot take the private instance lock\n");
        return kFailed;
    }
    // The window is placed at 0,0 with the requested size, matching the screen that main
    // configures, so it covers the whole screen.
    preferences.modelType = static_cast<uint8_t>(o.model);
    preferences.left = 0;
    preferences.top = 0;
    preferences.width = o.width;
    preferences.height = o.height;
    if (o.treeWidth > 0) preferences.splitterV = o.treeWidth;
    TextStore text;
    SetAppText(&text);
    NotificationHub hub;
    NotificationHub* previousHub = SetAppHub(&hub);
    int rc = 0;
    {
        AppController controller(preferences, text, hub);
        TForm1 form(controller, text, preferences);
        // Start gets a command line like the real program's: the program name and, with --file,
        // the file.
        form.Start(programArgs);
        // Gives the window time to show and fill its tree before it is checked.
        Settle(200);
        if (!form.isVisible() || form.Tree() == nullptr) {
            std::fprintf(stderr, "ktr3300-shots: the main window did not come up\n");
            rc = kFailed;
        } else if (programArgs.size() > 1 && controller.FileName().empty()) {
            // The program told why and went on with factory settings: no
            // picture of data nobody asked for.
            std::fprintf(stderr, "ktr3300-shots: %s did not open\n", programArgs[1].c_str());
            rc = kFailed;
        }
        // Prints one line per node: the caption, a tab and the reference, which may be empty.
        if (rc == 0 && o.listNodes) {
            for (QTreeWidgetItem* node : form.Tree()->Nodes())
                std::printf("%s\t%s\n", node->text(0).toStdString().c_str(), form.Tree()->ReferenceOf(node).c_str());
        } else if (rc == 0) {
            if (!o.node.empty()) {
                QTreeWidgetItem* node = FindNode(*form.Tree(), o.node);
                if (node == nullptr) {
                    std::fprintf(stderr, "ktr3300-shots: no tree node '%s' (see --list-nodes)\n", o.node.c_str());
                    rc = kFailed;
                } else {
                    // Expands every ancestor so the node is visible in the picture.
                    for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
                    form.TreeWidget()->setCurrentItem(node);
                    const std::string reference = form.Tree()->ReferenceOf(node);
                    // Selecting the item opens its sheet through the event loop, so this waits up
                    // to 5 s for the current sheet to carry the node's reference.
                    Pump([&] { return form.CurrentSheet() != nullptr && form.CurrentSheet()->Reference() == reference; },
                         5000);
                    // A node with an empty reference has no sheet, so no sheet opening is not an
                    // error for it.
                    if (!reference.empty() &&
                        (form.CurrentSheet() == nullptr || form.CurrentSheet()->Reference() != reference)) {
                        std::fprintf(stderr, "ktr3300-shots: the sheet of '%s' did not open\n", o.node.c_str());
                        rc = kFailed;
                    }
                }
            }
            // Without --node, the sheet is whichever one the window opened at start.
            if (rc == 0 && !o.select.empty()) {
                int category, label, index;
                SheetPage* sheet = form.CurrentSheet();
                if (!ParseCell(o.select, category, label, index)) {
                    rc = Usage("'" + o.select + "' is not [CATEGORY.]LABEL[INDEX]");
                } else if (sheet == nullptr || !SelectCell(*sheet, category, label, index)) {
                    std::fprintf(stderr, "ktr3300-shots: the sheet has no selectable cell %s\n", o.select.c_str());
                    rc = kFailed;
                } else if (o.enter) {
                    // Enter goes to the cursor position, which SelectCell has just moved to the
                    // match. The pop-up it opens is then awaited for up to 3 s.
                    sheet->ApplyInput(sheet->CurrentCol(), sheet->CurrentRow(), kKeyEnter, 0, nullptr);
                    Pump([&] { return form.SheetDialogs()->Current() != nullptr; }, 3000);
                    if (form.SheetDialogs()->Current() == nullptr) {
                        std::fprintf(stderr, "ktr3300-shots: Enter on %s opened no window\n", o.select.c_str());
                        rc = kFailed;
                    }
                }
            }
            // Read after the Enter step. Without --enter this may be null; Grab leaves out a
            // pop-up that is not visible.
            QWidget* over = form.SheetDialogs()->Current();
            if (rc == 0) {
                // Lets the sheet and the pop-up finish layout and painting before the grab.
                Settle(300);
                const QImage image = Grab(form, over);
                // The PNG format is forced whatever extension the output name has.
                if (image.isNull() || !image.save(QString::fromStdString(o.out), "PNG")) {
                    std::fprintf(stderr, "ktr3300-shots: cannot write %s\n", o.out.c_str());
                    rc = kFailed;
                }
            }
        }
        // Leave without the close question: nothing here is the user's work.
        if (SheetPopup* popup = form.SheetDialogs()->Current()) popup->Cancel();
        // Reached on every path, success or failure, before the controller and form go out of
        // scope.
        controller.WindowClosed();
    }
    // Restored only after the block, so no object still in use points at the stack objects.
    SetAppHub(previousHub);
    SetAppText(nullptr);
    SetAppPrompt(nullptr);
    return rc;
}

}  // namespace

// Arguments and the file are checked before any Qt object exists. The environment variables are
// set before QApplication is built, because the platform and the paths are read when it is built.
int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv, argv + argc);
    Options options;
    if (const int rc = Parse(args, options)) return rc;
    // A missing file is reported here. Otherwise the program would fall back to factory settings,
    // and Run would only find that out afterwards.
    if (!options.file.empty() && !QFileInfo::exists(QString::fromStdString(options.file))) {
        std::fprintf(stderr, "ktr3300-shots: no file %s\n", options.file.c_str());
        return kFailed;
    }
    // Private settings and lock folders, removed at the end.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "ktr3300-shots: cannot make a temporary folder\n");
        return kFailed;
    }
    // Offscreen unless told otherwise: pictures need no display. Its screen
    // is made the window's size, as for a maximised window: pop-ups sit at
    // their cell and are kept inside the picture the way a real screen
    // keeps them inside its work area.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only an unset or plain offscreen platform gets the generated screen; any other platform is
    // left as it is.
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = home.path() + "/screen.json";
        QFile file(config);
        // The screen is exactly the window's size with a device pixel ratio of 1, so the picture
        // has one pixel per logical pixel.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral("{\"screens\":[{\"name\":\"shots\",\"x\":0,\"y\":0,\"width\":%1,"
                                      "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                           .arg(options.width)
                           .arg(options.height)
                           .toUtf8()) < 0) {
            std::fprintf(stderr, "ktr3300-shots: cannot write %s\n", config.toStdString().c_str());
            return kFailed;
        }
        file.close();
        // The offscreen platform reads its screen layout from the configfile option.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("runtime");
    // The XDG base directory rules expect the runtime folder to be accessible to its owner only.
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Settings and lock files go into the temporary folder, which QTemporaryDir removes when main
    // returns.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());

    // Qt sees only the program name, so none of this tool's options are taken as Qt options.
    // qtArgc and qtArgv stay alive in main for as long as app exists.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    std::vector<std::string> programArgs{args[0]};
    if (!options.file.empty()) programArgs.push_back(options.file);
    return Run(options, programArgs);
}
