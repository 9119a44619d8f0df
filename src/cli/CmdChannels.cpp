// ktr3300-cli channels FILE: the used memory channels of a clone data file
// as CSV, decoded with the channel kind of the file's own model.
#include "cli/CloneFileOutput.h"
#include "cli/Command.h"

#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "radio/EepromImage.h"

#include <cstdio>
#include <string>

namespace {
std::string ToneText(const ToneSetting& t) {
    char buffer[16];
    if (!t.on) return "off";
    if (t.dtcs) {
        std::snprintf(buffer, sizeof buffer, "D%03o%c", t.dtcsCode & 0x1FF, t.inverted ? 'I' : 'N');
    } else {
        std::snprintf(buffer, sizeof buffer, "C%d", t.ctcssIndex);
    }
    return buffer;
}

// The name in double quotes; a quote inside is doubled, and bytes that are
// not printable ASCII (user characters, control codes) are shown as '?'.
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            out += "\"\"";
        else
            out += (u >= 0x20 && u <= 0x7E) ? c : '?';
    }
    return out + "\"";
}

int Run(CliContext& ctx) {
    if (ctx.args.size() != 1) {
        std::fprintf(stderr, "usage: ktr3300-cli channels FILE\n");
        return kCliUsageError;
    }
    EepromImage image;
    if (const int rc = OpenFileForCommand(ctx.args[0], image); rc != 0) return rc;
    const ModelType model = ModelOfImage(image);
    const bool bankMode = !(image.GetByte(0x61) & 0x04);
    std::printf("row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists\n");
    ChannelRecord rec(&image);
    for (int row = 0; row < ChannelCountOf(model); ++row) {
        rec.LoadRecord(ChannelKindOf(model), row);
        if (!rec.used) continue;
        std::string lists;
        for (int n = 0; n < 10; ++n)
            if (rec.scanLists & (1u << (9 - n))) lists += static_cast<char>('0' + n);
        const std::string bank = bankMode ? std::to_string(row / 16) : "";
        std::printf("%d,%s,%d,%d,%s,%s,%s,%d,%d,%s\n", row, bank.c_str(), rec.rxFrequency, rec.txFrequency,
                    ToneText(rec.rxTone).c_str(), ToneText(rec.txTone).c_str(), QuotedName(rec.TrimmedName()).c_str(),
                    rec.flags & 1, (rec.flags >> 1) & 1, lists.c_str());
    }
    return 0;
}

CliRegistrar reg{{"channels", "channels FILE",
                  "list the used memory channels of a clone data file as CSV; exit status = file error 0-9",
                  &Run}};
}  // namespace
