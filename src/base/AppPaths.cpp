#include "base/AppPaths.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {
std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./ktr3300";
    return std::string(buf, static_cast<size_t>(n));
}
}

std::string ProgramFolder() {
    std::string path = ExecutablePath();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ProgramFileName() {
    std::string path = ExecutablePath();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string OverlayFileName() {
    char name[4096];
    std::snprintf(name, sizeof name, "%s%s.OVL", ProgramFolder().c_str(), "KTR3300");
    return name;
}
