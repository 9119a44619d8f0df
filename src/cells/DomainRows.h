#pragma once
// Label rows whose codec is a domain codec (frequency, tone, text, comment,
// pattern, user tone, beep, IF, user CTCSS, DTMF, 5-tone, common code,
// two-level code, cell list, number set, digit string, special tone digit,
// key assignment, channel attribute, 2-tone decode and code type, MSK
// individual). ServeSettingRow has already loaded the row's record (as its
// recordKind / fixedRow say), refused indexes past a row area (rows), and
// applied its dash rule, and applies its
// grey, mark and digitHint rules after this returns. This runs the row's
// codec on its storage, writes a changed value back, and adds the result
// flags of a change (0x20 for rows with kOptDependents; 8 comes from
// WriteRowValue or the record's store).
//
// Storage helpers (RowStorage.cpp) read and write a row's value as the
// table describes it; a record row's record is stored by WriteRowValue.
// A number set on a field narrower than 8 bits (CL_Mch_Msk_RxCNo: numbers
// 1-7 in b6..b0) must be aligned to the codec's bit (7 - i) layout by the
// caller: value << (8 - width).
#include "cells/CellCall.h"
#include "cells/LabelTable.h"

// True when the row was served (the codec ran); false leaves the cell to the
// dispatcher, which then shows it as not served yet.
bool ServeDomainRow(CellCall& call, const LabelRow& row);

// The row's value from its storage (image or the call's decoded record).
int ReadRowValue(CellCall& call, const LabelRow& row);
// Writes value back into the row's storage (bit fields keep the other bits;
// a record row stores the record). True when the image changed.
bool WriteRowValue(CellCall& call, const LabelRow& row, int value);
// Image address of a row's byte (or first byte) for the cell's index.
int RowAddress(const CellCall& call, const LabelRow& row);
