/*
 * Turns a clone result into the application's verdict and message. The checks lower a kOk result
 * to a specific failure code, and the range and refusal helpers choose what to read or write from
 * the radio's identity and model. CloneErrorMessage builds the text that ShowCloneError puts in a
 * prompt. The checks leave a result that already failed untouched, so the engine's own code is the
 * one reported.
 */
#include "comm/CloneSession.h"

#include "base/TextStore.h"
#include "base/Prompt.h"

#include <cstring>

void CheckIdentification(CloneResult& result, const CloneExpectation& expect, RadioIdentity& identity) {
    if (result.code != clonecode::kOk) return;
    if (result.code1 != expect.modelCode) {
        result.code = clonecode::kWrongRadio;
        return;
    }
    // Another revision passes only as 0x0100 or in maker mode. For example, code2 0x0203 against
    // an expected 0x0200 gives kBadRevision.
    if (result.code2 != expect.mapRevision && result.code2 != 0x0100 && !expect.makerMode) {
        result.code = clonecode::kBadRevision;
        return;
    }
    // Stored high byte first (code1 0x1234 becomes 0x12, 0x34). The codes are kept even when a
    // wrong-length info block below turns the result into kWrongRadio.
    identity.codes[0] = static_cast<uint8_t>(result.code1 >> 8);
    identity.codes[1] = static_cast<uint8_t>(result.code1);
    identity.codes[2] = static_cast<uint8_t>(result.code2 >> 8);
    identity.codes[3] = static_cast<uint8_t>(result.code2);
    identity.hasCodes = true;
    if (result.infoData.Length() == RadioIdentity::kInfoLength) {
        std::memcpy(identity.info, result.infoData.Data(), RadioIdentity::kInfoLength);
        identity.hasInfo = true;
    } else {
        result.code = clonecode::kWrongRadio;
    }
}

void CheckReceivedImage(CloneResult& result, const ExtraImageCheck& extra) {
    if (result.code != clonecode::kOk) return;
    // The extra check runs only on an image that passed CheckImage, and only when one is set.
    if (!CheckImage(result.image, true)) result.code = clonecode::kBadImage;
    else if (extra && !extra(result.image)) result.code = clonecode::kImageTooNew;
}

AddressRangeList ChooseReadRanges(const RadioIdentity& identity) {
    // Revision high byte 2 chooses 16K; any other revision with extended memory chooses 13K.
    if (!identity.HasExtendedMemory()) return ImageRange8K;
    return identity.RevisionHigh() == 2 ? ImageRange16K : ImageRange13K;
}

AddressRangeList ChooseWriteRanges(ModelType model, const RadioIdentity& identity, bool makerMode) {
    // Maker mode takes the whole-image range, otherwise the body range. The size is decided by the
    // 128 model first, then by revision high byte 2.
    if (Is128Model(model)) return makerMode ? ImageRange8K : BodyRange8K;
    if (identity.RevisionHigh() == 2) return makerMode ? ImageRange16K : BodyRange16K;
    return makerMode ? ImageRange13K : BodyRange13K;
}

WriteRefusal CheckWriteAllowed(ModelType model, const RadioIdentity& identity, bool identified) {
    // An unidentified radio is not refused here. A 128 model passes without extended memory.
    if (!identified) return WriteRefusal::None;
    if (!identity.HasExtendedMemory() && !Is128Model(model)) return WriteRefusal::NoExtendedMemory;
    if (identity.RevisionHigh() != 2 && IsNurvModel(model)) return WriteRefusal::NurvNeedsRevision2;
    return WriteRefusal::None;
}

std::string WriteRefusalMessage(WriteRefusal refusal) {
    TextStore& text = AppText();
    switch (refusal) {
    case WriteRefusal::NoExtendedMemory:
        return text.GetLine("GI_Mess_CloneErr2215_Head", 0) + "\n" + text.GetLine("GI_Mess_CloneErr2215_Head", 1);
    case WriteRefusal::NurvNeedsRevision2:
        return text.GetLine("GI_Mess_CloneErr2215_Head", 2);
    case WriteRefusal::None:
        break;
    }
    return {};
}

// Replaces only the first %d and turns %% into %. A later %d and any other % sequence stay as
// written. For example, "Port %d (%d%%)" with 3 gives "Port 3 (%d%)".
std::string FormatNumber(const std::string& format, int value) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && !used) {
                out += std::to_string(value);
                used = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

namespace {
// Line 2 of the head with the port number for its %d and the device path
// for its %s; a text without %s gets the path appended in parentheses.
std::string PortLine(const std::string& format, int portNumber, const std::string& devicePath) {
    std::string line = FormatNumber(format, portNumber);
    // Only the first %s is replaced. The search runs on the formatted line, so a %% followed by s
    // has already become %s and is replaced too.
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, devicePath);
    else if (!devicePath.empty()) line += " (" + devicePath + ")";
    return line;
}

std::string CheckLines(std::initializer_list<int> lines) {
    std::string out;
    for (int n : lines) {
        if (!out.empty()) out += "\n";
        out += AppText().GetLine("GI_Mess_CloneErr_Check", n);
    }
    return out;
}
}  // namespace

std::string CloneErrorMessage(int code, int portNumber, const std::string& devicePath) {
    if (code == clonecode::kOk) return {};
    if (code == clonecode::kCancelled) return kCancelledText;
    // The head is the text line whose index is the code.
    const std::string head = AppText().GetLine("GI_Mess_CloneErr_Head", code) + "\n\n";
    switch (code) {
    case clonecode::kPortError:
        return PortLine(AppText().GetLine("GI_Mess_CloneErr_Head", 2), portNumber, devicePath) + "\n\n" +
               CheckLines({0, 1, 2, 3});
    case clonecode::kEndNotConfirmed: return head + CheckLines({0, 2, 3});
    case 11:
    case 12: return head + CheckLines({0, 1, 2, 3, 4, 5});
    case 13: return head + CheckLines({6, 7});
    case clonecode::kBadRevision: return head + CheckLines({0, 4, 5});
    // Only the head, with no check list.
    case clonecode::kImageTooNew: return head;
    default: return head + CheckLines({0, 1, 2, 3});
    }
}

void ShowCloneError(int code, int portNumber, const std::string& devicePath) {
    const std::string text = CloneErrorMessage(code, portNumber, devicePath);
    // kOk has an empty message, so nothing is shown.
    if (text.empty()) return;
    // Stopped by the user: said, not reported as an error.
    const PromptIcon icon = code == clonecode::kCancelled ? PromptIcon::Information : PromptIcon::Error;
    AppPrompt().Ask(text, AppText().GetLine("GI_Sys_AppTitle", 0), icon, PromptButtons::Ok);
}
