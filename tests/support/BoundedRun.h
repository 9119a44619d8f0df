#pragma once
// ktr3300-cli run with a time limit, for inputs that might make it hang.
#include "support/TestSupport.h"

#include <string>
#include <vector>

struct BoundedResult {
    CommandResult result;  // exitCode -1 unless it exited normally
    int signal = 0;        // the signal that ended it, 0 when it exited
    bool timedOut = false; // killed after the limit
};
BoundedResult RunCliBounded(const std::vector<std::string>& args, int limitSeconds);
