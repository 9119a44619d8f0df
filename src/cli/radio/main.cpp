// ktr3300-radio: a virtual radio on a pseudo-terminal, for practising reads
// and writes (and demonstrating the program) without a radio or a cable.
#include "comm/VirtualRadio.h"

#include "base/AppPaths.h"
#include "base/TextStore.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"
#include "shell/RadioModel.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <signal.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {
// This status is returned for any unknown option, option missing its value, or unknown model.
constexpr int kUsageError = 64;
// File errors map to 20 + the FileError value, for the image that is opened and for the file that
// is saved.
constexpr int kFileErrorBase = 20;  // 20 + file error, as ktr3300-cli counts them
constexpr int kNoTerminal = 1;

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: ktr3300-radio [--model MODEL] [--image FILE] [--save FILE] [--paced]\n"
                 "                     [--overlay PATH]\n\n"
                 "A virtual KT-R3300 radio on a pseudo-terminal. It prints the terminal's\n"
                 "device path as the first line on standard output and then answers like a\n"
                 "radio on the cloning cable until Ctrl+C (SIGINT) or SIGTERM. What is written\n"
                 "into it is kept for later reads while it runs.\n\n"
                 "Options:\n"
                 "  --model MODEL    Lmr128, Lmr256, Pmr128, Pmr256, NurvLmr or NurvPmr (any\n"
                 "                   letter case; default Lmr256): the radio starts with that\n"
                 "                   model's initial image\n"
                 "  --image FILE     start with this clone data file instead (its model bits\n"
                 "                   decide the model)\n"
                 "  --save FILE      on exit, save what the radio then holds as a clone data file\n"
                 "  --paced          every byte takes its real time on the line (9600 or 38400\n"
                 "                   baud), as with a real radio\n"
                 "  --overlay PATH   overlay file that names the initial images (default: the\n"
                 "                   one the program finds in its data folder)\n"
                 "  -h, --help       this text\n\n"
                 "Example:\n"
                 "  ktr3300-radio --model Pmr256 --save after.dat &\n"
                 "  ktr3300-cli read --device /dev/pts/N -o radio.dat\n\n"
                 "Exit status: 0 after Ctrl+C or SIGTERM, 64 for a wrong command line,\n"
                 "20 + file error when the image cannot be opened or saved, 1 when no\n"
                 "pseudo-terminal can be had.\n");
}

// Each model index from 0 to kModelCount - 1 is tried, comparing case-insensitively with
// ModelName; the first match wins and no match gives nullopt.
std::optional<ModelType> ParseModel(const std::string& name) {
    for (int i = 0; i < kModelCount; ++i) {
        const ModelType m = static_cast<ModelType>(i);
        if (strcasecmp(name.c_str(), ModelName(m)) == 0) return m;
    }
    return std::nullopt;
}

// Without options the radio is an Lmr256 started from that model's initial image, unpaced, and
// nothing is saved on exit.
struct Options {
    ModelType model = ModelType::Lmr256;
    std::string image, save, overlay;
    bool paced = false;
};

// 0 to go on, an exit status otherwise (help is -1: exit 0).
int ParseArgs(const std::vector<std::string>& args, Options& o) {
    // Arguments are handled in order, and a later option overrides an earlier one. Help returns at
    // once, so arguments after it are never checked.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "-h" || a == "--help") {
            PrintHelp(stdout);
            return -1;
        } else if (a == "--model" && hasValue) {
            // The value is consumed before it is checked, so args[i] in the message is the
            // rejected model name.
            const auto m = ParseModel(args[++i]);
            if (!m) {
                std::fprintf(stderr, "ktr3300-radio: unknown model '%s'\n", args[i].c_str());
                return kUsageError;
            }
            o.model = *m;
        } else if (a == "--image" && hasValue) {
            o.image = args[++i];
        } else if (a == "--save" && hasValue) {
            o.save = args[++i];
        } else if (a == "--overlay" && hasValue) {
            o.overlay = args[++i];
        } else if (a == "--paced") {
            o.paced = true;
        } else {
            std::fprintf(stderr, "ktr3300-radio: unknown or incomplete option '%s' (see --help)\n", a.c_str());
            return kUsageError;
        }
    }
    return 0;
}

// The radio's first memory: the file named, or the model's initial image.
int LoadStartImage(const Options& o, EepromImage& image) {
    // The image is sized to the full map before either source is loaded.
    image.Resize(map::kMapSize);
    if (!o.image.empty()) {
        const FileError e = OpenCloneDataFile(o.image, image, false);
        if (e != FileError::None) {
            std::fprintf(stderr, "ktr3300-radio: cannot open '%s' (file error %d)\n", o.image.c_str(), ToInt(e));
            return kFileErrorBase + ToInt(e);
        }
        return 0;
    }
    // The overlay is read only to find the initial image's path; it is not needed when --image
    // names a file.
    TextStore text;
    const std::string overlay = o.overlay.empty() ? OverlayFileName() : o.overlay;
    if (!text.SetSourceFile(overlay)) {
        std::fprintf(stderr, "ktr3300-radio: cannot open the overlay file '%s'\n", overlay.c_str());
        return kFileErrorBase + ToInt(FileError::FileOpen);
    }
    // The store is installed only around InitialFilePath and the previous one is restored at once,
    // because this local TextStore is destroyed when the function returns.
    TextStore* old = SetAppText(&text);
    ModelDocument doc;
    const std::string path = InitialFilePath(doc, o.model);
    SetAppText(old);
    // The initial image is loaded for options.model; with --image, that option plays no part.
    const FileError e = LoadInitialImageFile(path, image, o.model, false);
    if (e != FileError::None) {
        std::fprintf(stderr, "ktr3300-radio: cannot open the initial image '%s' (file error %d)\n", path.c_str(),
                     ToInt(e));
        return kFileErrorBase + ToInt(e);
    }
    return 0;
}
}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    const int parsed = ParseArgs(std::vector<std::string>(argv + 1, argv + argc), options);
    // Help (-1) exits 0; any other non-zero value is already the exit status.
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    EepromImage image;
    if (const int rc = LoadStartImage(options, image); rc != 0) return rc;
    // The model is taken from the loaded image's bits, so with --image the file decides, as the
    // help text states.
    const ModelType model = ModelOfImage(image);

    // The signals are taken by sigwait below, never by a handler: blocked
    // before the radio's thread starts, so that thread inherits the block.
    sigset_t stopSignals;
    // sigwait only receives signals that are blocked. Unblocked, SIGINT or SIGTERM would take
    // their default action and end the process without the --save step.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The radio is created after the mask is set, so any thread it starts inherits the block.
    VirtualRadio radio;
    if (!radio.Ok()) {
        std::fprintf(stderr, "ktr3300-radio: no pseudo-terminal can be had\n");
        return kNoTerminal;
    }
    VirtualRadio::Config config = radio.GetConfig();
    // A 128-channel radio has the 8 KiB memory only; the others the full 16 KiB.
    config.extendedMemory = !Is128Model(model);
    config.paced = options.paced;
    config.normalSpeedAfterSession = true;
    radio.SetConfig(config);
    // Memory is set after the configuration, and both are set before the device path is announced.
    radio.SetMemory(image);

    // The device path goes alone to stdout and is flushed, so a script reading the first line gets
    // it at once, even when stdout is a pipe.
    std::printf("%s\n", radio.DevicePath().c_str());
    std::fflush(stdout);
    // Status text goes to stderr so that stdout carries only the path.
    std::fprintf(stderr, "ktr3300-radio: %s radio on %s (Ctrl+C ends)\n", ModelName(model),
                 radio.DevicePath().c_str());

    int signal = 0;
    // This blocks until SIGINT or SIGTERM arrives; which of the two makes no difference.
    sigwait(&stopSignals, &signal);

    if (!options.save.empty()) {
        // The memory is saved as it is at this moment, including everything written into the radio
        // while it ran.
        const EepromImage memory = radio.Memory();
        // The model saved with the file comes from the memory's own bits, which a write may have
        // changed since startup.
        const FileError e = SaveCloneDataFile(options.save, memory, ModelOfImage(memory), false);
        if (e != FileError::None) {
            std::fprintf(stderr, "ktr3300-radio: cannot save '%s' (file error %d)\n", options.save.c_str(),
                         ToInt(e));
            return kFileErrorBase + ToInt(e);
        }
        std::fprintf(stderr, "ktr3300-radio: saved %s\n", options.save.c_str());
    }
    return 0;
}
