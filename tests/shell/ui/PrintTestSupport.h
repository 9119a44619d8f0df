#pragma once
// Sheets for the printing tests: a wide sheet "W" with a fixed key column
// and `columns` long columns (about two to an A4 page) and a one-column
// sheet "N", with the print settings and the pop-up menu a sheet page needs.
#include "definitions/CellContext.h"

#include <string>
#include <vector>

std::vector<std::string> PrintOverlay(int columns);

// Serves no cell: the test sheets hold only texts.
class NoCells : public CellServer {
public:
    uint8_t DispatchCell(CellContext&, bool) override { return 0; }
};
