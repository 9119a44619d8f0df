/*
 * Test fixtures for record code. OverlayAndPrompt swaps the built overlay and a scripted prompt in
 * as the globals and swaps the previous ones back. The image builders create full-size images
 * either from a seed or from the shipped initial file, and SameFields compares records field by
 * field.
 */
#include "support/RecordTestSupport.h"

#include "radio/CloneFileRules.h"
#include "support/TestSupport.h"

#include <cstring>
#include <random>
#include <stdexcept>

OverlayAndPrompt::OverlayAndPrompt() {
    text_.SetSourceFile(BuiltDataPath("KTR3300.OVL"));
    previousText_ = SetAppText(&text_);
    previousPrompt_ = SetAppPrompt(&prompt);
}

OverlayAndPrompt::~OverlayAndPrompt() {
    // Restores the prompt and the text in the reverse of the order they were installed.
    SetAppPrompt(previousPrompt_);
    SetAppText(previousText_);
}

EepromImage RandomImage(uint32_t seed) {
    EepromImage image;
    image.Resize(map::kMapSize);
    std::mt19937 rng(seed);
    // Each byte is the low 8 bits of one generator output.
    for (int a = 0; a < image.Size(); ++a) image.Data()[a] = static_cast<uint8_t>(rng());
    return image;
}

EepromImage ShippedInitialImage(ModelType m) {
    // The scope makes AppText() the built overlay only inside this call, and it also restores the
    // globals when the function throws.
    OverlayAndPrompt scope;
    EepromImage image;
    image.Resize(map::kMapSize);
    // The initial file's name comes from the overlay entry "GI_App_InitialFile" at the model's
    // number.
    const std::string path = BuiltDataPath(AppText().GetLine("GI_App_InitialFile", static_cast<int>(m)));
    if (LoadInitialImageFile(path, image, m, false) != FileError::None)
        throw std::runtime_error("cannot load " + path);
    return image;
}

bool SameFields(const ChannelRecord& a, const ChannelRecord& b, std::string* what) {
// The checks run in the listed order and stop at the first difference, so what receives the name
// of the earliest differing field only.
#define SAME(field)                            \
    if (!(a.field == b.field)) {               \
        if (what) *what = #field;              \
        return false;                          \
    }
// memcmp over sizeof(a.field) compares the whole array bytewise, so this macro fits only fields
// that are real arrays.
#define SAME_ARRAY(field)                                          \
    if (std::memcmp(a.field, b.field, sizeof(a.field)) != 0) {     \
        if (what) *what = #field;                                  \
        return false;                                              \
    }
    SAME(kind) SAME(index) SAME(used) SAME(attribute) SAME(flags) SAME(rxFrequency) SAME(txFrequency)
    SAME(rxTone) SAME(txTone) SAME_ARRAY(name) SAME(optionA) SAME(scanLists) SAME(optionB) SAME(signalForm)
    SAME(repeaterCode) SAME(stationCode) SAME(idCode) SAME(signalFlags) SAME(rxCodeSetLmr) SAME(rxCodeSetPmr)
    SAME(optionC) SAME(twoToneCode) SAME(patternWord) SAME(patternByte) SAME_ARRAY(digits) SAME(digitCount)
    SAME(scanMode) SAME(dispText) SAME_ARRAY(decodeLow) SAME_ARRAY(decodeHigh) SAME_ARRAY(rangeFlag)
    SAME(encodeFrequency) SAME(toneFrequency) SAME(decodeLowReal) SAME(decodeHighReal) SAME_ARRAY(code)
    SAME(codeByte) SAME(groupCall) SAME(answerBack) SAME(abcCode) SAME(beep) SAME(scan) SAME(audio) SAME(bell)
    SAME(stun) SAME(autoTx) SAME(idDecode) SAME(exo) SAME(emergencyCancel) SAME(commonByte) SAME(inputDigit)
    SAME(update) SAME(abcDecode) SAME(abcAudio) SAME(select) SAME(address) SAME(alert) SAME(horn) SAME(priority)
    SAME(selection)
#undef SAME
#undef SAME_ARRAY
    return true;
}

void MakeChannel(ChannelRecord& rec, int hz, const std::string& name) {
    rec.used = true;
    // Only these fields and the name are set; every other field of rec keeps its old value.
    rec.flags = 0;
    rec.rxFrequency = hz;
    rec.txFrequency = hz;
    rec.SetName(name);
}
