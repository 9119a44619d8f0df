#include "shell/RecentFileList.h"

#include <QString>

#include <algorithm>

bool RecentFileList::SameFile(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

void RecentFileList::Trim() {
    if (entries_.size() > static_cast<size_t>(kCapacity)) entries_.resize(kCapacity);
}

void RecentFileList::RemoveEqual(const std::string& path) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const std::string& e) { return SameFile(e, path); }),
                   entries_.end());
}

// An empty path names no file: it would only take a slot for good.
void RecentFileList::AddFront(const std::string& path) {
    if (path.empty()) return;
    RemoveEqual(path);
    entries_.insert(entries_.begin(), path);
    Trim();
}

void RecentFileList::AddBack(const std::string& path) {
    if (path.empty()) return;
    RemoveEqual(path);
    entries_.push_back(path);
    Trim();
}

int RecentFileList::Count() {
    Trim();
    return static_cast<int>(entries_.size());
}

const std::string& RecentFileList::At(int index) const {
    static const std::string empty;
    if (index < 0 || index >= static_cast<int>(entries_.size())) return empty;
    return entries_[static_cast<size_t>(index)];
}

namespace {
// The root folder keeps its one '/': it is a folder, not "no folder", so a
// file in it is shown in full unless the root itself is asked for.
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

std::string RecentFileList::DisplayForm(int index, const std::string& folder) {
    if (index < 0 || index >= Count()) return "";
    const std::string& entry = entries_[static_cast<size_t>(index)];
    const size_t slash = entry.rfind('/');
    const std::string entryFolder = slash == std::string::npos ? std::string() : entry.substr(0, slash + 1);
    if (SameFile(WithoutTrailingSlash(entryFolder), WithoutTrailingSlash(folder))) {
        return slash == std::string::npos ? entry : entry.substr(slash + 1);
    }
    return entry;
}
