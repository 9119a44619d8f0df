#pragma once
// An in-memory overlay that answers every choice list the label table names,
// for tests and benchmarks that serve any setting cell.
#include <string>
#include <vector>

// The timer-off text and every list the label table names, each with the
// entries 0-3 ("E0".."E3") for list kinds 1-3.
std::vector<std::string> OverlayWithEveryList();
