#pragma once
// Helpers for tests of the record loader, the row edit commands and the
// image normalisation.
#include "base/TextStore.h"
#include "radio/ChannelRecord.h"
#include "radio/EepromImage.h"
#include "base/Prompt.h"

#include <cstdint>
#include <string>

// Installs the built overlay file as AppText() and a scripted prompt as
// AppPrompt() for the lifetime of the object.
class OverlayAndPrompt {
public:
    OverlayAndPrompt();
    ~OverlayAndPrompt();
    OverlayAndPrompt(const OverlayAndPrompt&) = delete;
    OverlayAndPrompt& operator=(const OverlayAndPrompt&) = delete;
    ScriptedPrompt prompt;

private:
    TextStore text_;
    TextStore* previousText_;
    Prompt* previousPrompt_;
};

// A full-size image of pseudo-random bytes (same seed, same bytes).
EepromImage RandomImage(uint32_t seed);

// The shipped initial image of a model, read with the program's own rules.
EepromImage ShippedInitialImage(ModelType m);

// Every decoded field of two records compared; on a difference, its name.
bool SameFields(const ChannelRecord& a, const ChannelRecord& b, std::string* what = nullptr);

// Sets rec to an in-use channel with the given frequency and name.
void MakeChannel(ChannelRecord& rec, int hz, const std::string& name);
