#pragma once
// The generic cell codecs: the interaction protocol every cell follows
// (display text, caret, key reactions, editor and dialog requests). Each
// works on the value it is handed and returns 1 when the value changed.
#include "cells/CellCall.h"

#include <string>

// A list of the overlay (kind 1 ordinary lists, kind 3 lists whose entries
// can be marked, answered through FlexMark).
int ChoiceCell(CellCall& call, const std::string& listKey, int kind, int& value);

struct IntegerOptions {
    int bias = 0;
    int step = 1;
    const char* fixedText = nullptr;  // shown instead of the number
    bool clamp = false;               // force the stored value into range
};
int IntegerCell(CellCall& call, int& value, int min, int max, const IntegerOptions& options = {});

struct DecimalOptions {
    int storedDecimals = 0;  // a
    int shownDecimals = 0;   // b
    double min = 0;
    double max = 0;
    int step = 1;
    bool cycle = false;
    int trimZeros = 0;       // trailing "0" characters that may be removed
    bool clearOnEnter = false;
};
int DecimalCell(CellCall& call, int& value, const DecimalOptions& options);

// Seconds shown with three decimals; the byte form uses 0-255.
int TimerCell(CellCall& call, int& value, int unitsPerSecond, int min, int max, bool offAllowed,
              int trimZeros = 0);

// Minutes:seconds; the value counts steps of stepSeconds (a divisor of 60).
int MinSecCell(CellCall& call, int& value, int minSeconds, int maxSeconds, int stepSeconds);

int AddressCell(CellCall& call, int& value, int width, int min, int max, bool noPadding = false);

// A cell that does not apply: "----" (or text), display-mode bits set, grey while painting.
void DashCell(CellCall& call, const char* text = "----");
// A value shown for information only.
void NoEditCell(CellCall& call, const std::string& text);
