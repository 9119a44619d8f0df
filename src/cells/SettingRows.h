#pragma once
// The setting labels of the radio's configuration: each row of the label
// table names the value's place (image byte, bit field, big-endian pair,
// record field), its codec with parameters, its choice list (and the list's
// variant by model), and its grey, conflict and invalid rules.
#include "cells/CellCall.h"

// Serves one setting label on the call: reads the value, runs its codec,
// writes a changed value back and applies the label's rules. False when the
// label has no setting row (commands, checks, clone information and the
// other labels the dispatcher serves itself).
bool ServeSettingRow(CellCall& call, int label);
