// ktr3300-cli initial-images DIR: writes the six initial image files (named
// by GI_App_InitialFile) from the factory defaults, each prepared so that
// preparing it again changes nothing.
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "base/TextStore.h"
#include "radio/CloneFileRules.h"
#include "radio/FactoryImage.h"
#include "shell/RadioModel.h"

#include <cstdio>
#include <string>

namespace {
int Run(CliContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli initial-images DIR\n");
        return kCliUsageError;
    }
    std::string folder = ctx.args[0];
    // The slash lets a file name be appended directly; an empty DIR stays empty, so the files land
    // in the working folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (int i = 0; i < kModelCount; ++i) {
        const ModelType m = static_cast<ModelType>(i);
        EepromImage image = BuildFactoryImage(m);
        PrepareImage(image, image, m);
        // The copy is prepared again against the prepared image; any difference stops the command
        // before this model's file is written, while earlier models' files remain.
        EepromImage again = image;
        PrepareImage(again, image, m);
        if (again.Differs(image)) {
            std::fprintf(stderr, "initial image of %s is not stable under preparation\n", ModelName(m));
            return 1;
        }
        // Line i of GI_App_InitialFile names the file, so that section's lines must follow the
        // ModelType order.
        const std::string path = folder + AppText().GetLine("GI_App_InitialFile", i);
        const FileError e = SaveCloneDataFile(path, image, m, false);
        if (e != FileError::None) {
            PrintFileError(e);
            // The exit status is the file error's own number.
            return ToInt(e);
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

CliRegistrar reg{{"initial-images", "initial-images DIR",
                  "write the six initial image files (factory defaults, prepared) into DIR", &Run}};
}  // namespace
