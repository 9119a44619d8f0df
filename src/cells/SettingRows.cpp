#include "cells/SettingRows.h"

// Placeholder until the label table lands: no label has a row yet, so the
// dispatcher shows every setting label as not served.
bool ServeSettingRow(CellCall&, int) { return false; }
