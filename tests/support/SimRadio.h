#pragma once
// The tests' simulated radio is the shipped virtual radio (ktr3300-radio's
// engine), with its fault switches.
#include "comm/VirtualRadio.h"

using SimRadio = VirtualRadio;
