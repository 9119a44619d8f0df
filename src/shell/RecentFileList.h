#pragma once
// Recently opened or saved files, newest first. Two paths that differ only
// in letter case count as the same file.
#include <string>
#include <vector>

class RecentFileList {
public:
    static constexpr int kCapacity = 10;

    // Both adds ignore an empty path (a missing or empty stored value).
    // Removes every equal entry, puts path first, trims to the capacity.
    void AddFront(const std::string& path);
    // Removes every equal entry, appends path, trims to the capacity.
    void AddBack(const std::string& path);
    void Clear() { entries_.clear(); }
    // Trims to the capacity, then the number of entries.
    int Count();
    // Entry i (full path); "" outside the list.
    const std::string& At(int index) const;
    // "" for index >= Count(); the file name alone when the entry lies in
    // folder (trailing '/' ignored on both sides), else the full path.
    std::string DisplayForm(int index, const std::string& folder);

    // Case-insensitive equality used by the duplicate rule.
    static bool SameFile(const std::string& a, const std::string& b);

private:
    void Trim();
    void RemoveEqual(const std::string& path);
    std::vector<std::string> entries_;
};
