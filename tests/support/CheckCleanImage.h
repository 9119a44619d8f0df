#pragma once
// Test images that the warning check list passes: the program refuses a
// clone write while the check finds an error, so images meant to be
// written must be free of error marks.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

// Makes image pass the warning check without errors on model: an MSK
// address plan with room for individual and group addresses, the ID groups,
// killer and base addresses inside it, no digital channels, no long tone, no form 0,
// and no light or emergency input value refused by the option bits.
void MakeCheckClean(EepromImage& image, ModelType model);
