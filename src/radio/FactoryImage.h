#pragma once
// The factory defaults of a model, from which the shipped initial image
// files are made: every channel unused, the lists in their empty state,
// common timers and levels at typical values.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

// The raw defaults (not yet prepared). For the 128-channel models the bytes
// beyond the model's file coverage are 0, as after loading its file.
EepromImage BuildFactoryImage(ModelType m);
