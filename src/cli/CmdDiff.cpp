// ktr3300-cli diff: two clone data files of one model compared setting by
// setting, through the same sheets and cell dispatcher as the program.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "base/TextStore.h"
#include "shell/ImageCompare.h"
#include "shell/RadioModel.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

int Usage(const std::string& why) {
    std::fprintf(stderr, "ktr3300-cli diff: %s\n", why.c_str());
    std::fprintf(stderr, "usage: ktr3300-cli diff A B\n");
    return kCliUsageError;
}

// Tabs and line breaks of a shown text would break the columns.
std::string Field(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c != '\r') out.push_back(c);
    }
    return out;
}

// Opens a file as File Open does: the model from its bits, normalised
// against that model's initial image.
int Open(const std::string& path, ModelDocument& doc) {
    EepromImage image;
    const int e = OpenFileForCommand(path, image);
    if (e != 0) return kCliFileErrorBase + e;
    doc.model = ModelOfImage(image);
    LoadInitialImage(doc, doc.model);
    AdoptImage(doc, image);
    return 0;
}

int Run(CliContext& ctx) {
    if (ctx.args.size() != 2) return Usage("two files are needed");
    for (const std::string& a : ctx.args) {
        if (!a.empty() && a[0] == '-') return Usage("unexpected option '" + a + "'");
    }
    // The notification hub the cells report to runs on a Qt timer.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ktr3300-cli";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    ModelDocument a, b;
    if (const int rc = Open(ctx.args[0], a)) return rc;
    if (const int rc = Open(ctx.args[1], b)) return rc;
    if (a.model != b.model) {
        std::fprintf(stderr, "ktr3300-cli diff: the files are of different models (%s and %s): no setting compares\n",
                     AppText().GetLine("GI_AppInd_Model", static_cast<int>(a.model)).c_str(),
                     AppText().GetLine("GI_AppInd_Model", static_cast<int>(b.model)).c_str());
        return 1;
    }
    const auto differences = CompareImages(AppText(), a.model, a.working, b.working);
    for (const CellDifference& d : differences) {
        std::printf("%s\t%s\t%s\t%s\n", Field(d.sheetCaption).c_str(), Field(d.cell).c_str(), Field(d.oldText).c_str(),
                    Field(d.newText).c_str());
    }
    return differences.empty() ? 0 : 1;
}

CliRegistrar reg{{"diff", "diff A B",
                  "compare two clone data files of one model setting by setting: one line per sheet cell whose "
                  "shown text differs (sheet, cell, text in A, text in B, tab-separated); exit 0 when equal, 1 "
                  "when different (or of different models), 20 + file error when a file cannot be opened, 64 for "
                  "a wrong command line",
                  &Run}};

}  // namespace
