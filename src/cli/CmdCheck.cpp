// ktr3300-cli check FILE [--warnings]: opens a clone data file with the
// program's own rules and tells whether the program would accept it; with
// --warnings also runs the program's warning check list over it.
#include "cli/CloneCli.h"
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "base/TextStore.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "shell/RadioModel.h"
#include "shell/WarningCheckList.h"

#include <cstdio>

namespace {
int Run(CliContext& ctx) {
    bool warnings = false;
    std::vector<std::string> files;
    for (const std::string& a : ctx.args) {
        if (a == "--warnings") warnings = true;
        else files.push_back(a);
    }
    if (files.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli check FILE [--warnings]\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int rc = OpenFileForCommand(files[0], image); rc != 0) return rc;
    std::printf("ok %s\n", ModelName(ModelOfImage(image)));
    if (!warnings) return 0;

    // Checked as the program checks an opened file: adopted first.
    ModelDocument doc;
    doc.model = ModelOfImage(image);
    LoadInitialImage(doc, doc.model);
    AdoptImage(doc, image);
    const WarningCheckResult result = RunDocumentWarningChecks(doc, AppText());
    for (const std::string& ref : result.errors) {
        std::printf("error\t%s\t%s\n", SheetCaption(AppText(), ref, doc.working, doc.model).c_str(), ref.c_str());
    }
    for (const std::string& ref : result.warnings) {
        std::printf("warning\t%s\t%s\n", SheetCaption(AppText(), ref, doc.working, doc.model).c_str(), ref.c_str());
    }
    std::printf("%d error(s), %d warning(s)\n", result.errorCount, result.warningCount);
    return result.errorCount > 0 ? kCliDataError : 0;
}

CliRegistrar reg{{"check", "check FILE [--warnings]",
                  "open FILE as the program would: \"ok <model>\" or \"error <code>: <text>\"; "
                  "exit status = file error 0-9. --warnings: also list the warning check's errors and "
                  "warnings (\"error|warning<TAB>sheet<TAB>reference\"); exit status 32 when there is an error",
                  &Run}};
}  // namespace
