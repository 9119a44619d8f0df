#include "cells/DomainRows.h"

// No domain codec is wired yet: every domain row is left to the dispatcher,
// which shows it as not served.
bool ServeDomainRow(CellCall&, const LabelRow&) { return false; }
