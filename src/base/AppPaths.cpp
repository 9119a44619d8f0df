/*
 * Finds the running executable through the /proc/self/exe link and derives from it the program
 * folder, the program file name and the folder holding the overlay. DataFolder probes candidate
 * folders with stat on every call, and OverlayFileName repeats that probe.
 */
#include "base/AppPaths.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink does not add a terminating zero, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // When the link cannot be read, the relative fallback makes ProgramFolder return "./" and
    // ProgramFileName return "ktr3300".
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

namespace {
const char kOverlayName[] = "KTR3300.OVL";

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string DataFolder() {
    const std::string here = ProgramFolder();
    if (IsFile(here + kOverlayName)) return here;
    const std::string shared = here + "../share/ktr3300/";
    if (IsFile(shared + kOverlayName)) return shared;
    return here;
}

std::string OverlayFileName() { return DataFolder() + kOverlayName; }
