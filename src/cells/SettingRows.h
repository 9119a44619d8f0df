#pragma once
// The setting labels of the radio's configuration: each row of the label
// table names the value's place (image byte, bit field, big-endian pair,
// record field), its codec with parameters, its choice list (and the list's
// variant by model), and its grey, conflict and invalid rules.
#include "cells/CellCall.h"

#include <cstdint>

struct LabelRow;

// Serves one setting label on the call: reads the value, runs its codec,
// writes a changed value back and applies the label's rules. False when the
// label has no setting row (commands, checks, clone information and the
// other labels the dispatcher serves itself), and when the row's codec is
// not served yet.
bool ServeSettingRow(CellCall& call, int label);

// The conflict / invalid flags (kFlagConflict, kFlagInvalid) the row's rule
// gives for value on the call's model, image, record and plan. Used for the
// cell itself and, with each entry's value, to mark the entries of a kind-3
// list opened from the cell (FlexMark).
uint8_t RowMarks(const CellCall& call, const LabelRow& row, int value);
