// ktr3300-cli print FILE -o OUT.pdf [--sheet REF]: every sheet of the tree
// (or one) of a clone data file into a PDF, drawn by the program's own
// sheet pages, so a radio's configuration can be archived.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "base/TextStore.h"
#include "cells/CellDispatcher.h"
#include "definitions/ChoiceIndex.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "shell/DocumentHost.h"
#include "shell/RadioModel.h"
#include "shell/ui/SheetPrinter.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int kCannotWrite = 20 + 5;  // as a file that cannot be written

int Run(CliContext& ctx) {
    std::string file, out, sheet;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "-o" && i + 1 < ctx.args.size()) out = ctx.args[++i];
        else if (a == "--sheet" && i + 1 < ctx.args.size()) sheet = ctx.args[++i];
        else if (file.empty() && !a.empty() && a[0] != '-') file = a;
        else file.clear(), out.clear(), i = ctx.args.size();
    }
    if (file.empty() || out.empty()) {
        std::fprintf(stderr, "usage: ktr3300-cli print FILE -o OUT.pdf [--sheet [STYLE]KEY[,PARAMETERS]]\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int e = OpenFileForCommand(file, image); e != 0) return kCliFileErrorBase + e;
    ModelDocument doc;
    doc.model = ModelOfImage(image);
    LoadInitialImage(doc, doc.model);
    AdoptImage(doc, image);

    // Sheet pages are widgets: an application without a display will do.
    if (QCoreApplication::instance() == nullptr && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ktr3300-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);

    DocumentHost host(doc);
    ChoiceIndex choices(&AppText());
    CellDispatcher dispatcher(host, AppText(), choices);
    SheetPrintSource source;
    source.text = &AppText();
    source.server = &dispatcher;
    source.model = doc.model;
    source.image = &doc.working;
    std::vector<std::string> sheets;
    if (!sheet.empty()) {
        sheets.push_back(sheet);
    } else {
        sheets = PrintableSheetReferences(AppText(), doc.model, doc.working);
    }
    const int pages = PrintSheetsToPdf(out, source, sheets);
    if (pages < 0) {
        std::fprintf(stderr, "ktr3300-cli print: cannot write '%s'\n", out.c_str());
        return kCannotWrite;
    }
    std::printf("%d page(s), %zu sheet(s)\n", pages, sheets.size());
    return 0;
}

CliRegistrar reg{{"print", "print FILE -o OUT.pdf [--sheet REF]",
                  "print every sheet of the tree (or the sheet REF) of FILE into a PDF as the program prints "
                  "it; 20 + file error when FILE cannot be opened, 25 when OUT cannot be written",
                  &Run}};
}  // namespace
