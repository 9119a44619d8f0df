#pragma once
// Key look-up in the overlay file (or an in-memory array of lines).
// Sections are indexed lazily, as far as the wanted key; the first
// definition of a key wins and nothing after "#End_Of_Ovl" is seen.
// A missing key never returns: it is a fatal stop.
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

class TextStore {
public:
    static constexpr int kMaxLine = 8191;     // longer physical lines read as several
    static constexpr int kCacheLines = 64;
    static constexpr int kMoveToFrontFrom = 11;

    TextStore() = default;
    ~TextStore();
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // A source is set once; a second call returns false and changes nothing.
    bool SetSourceFile(const std::string& path);
    // lines: NUL-terminated lines without line ends; must contain "#End_Of_Ovl".
    bool SetSourceLines(const char* const* lines);

    std::string GetLine(const std::string& key, int n);
    std::string GetText(const std::string& key) { return GetLine(key, 0); }
    // Lines 0, 1, ... up to the first line starting with "#", joined by "\n".
    std::string GetMessage(const std::string& key);

    // Non-fatal look-up for tools that check an overlay: false when missing.
    bool TryGetLine(const std::string& key, int n, std::string& out);
    bool HasKey(const std::string& key);

private:
    struct Section {
        std::string key;
        long bodyPos = 0;
        int cursorLine = 0;
        long cursorPos = 0;
        // Start of every body line read so far ([0] = bodyPos): an earlier
        // line is reached by one seek instead of reading again from line 0,
        // which made readers that step back (nested outlines, loop bodies)
        // quadratic in the length of the body.
        std::vector<long> lineStarts;
    };
    struct CacheLine {
        long start = 0;
        long length = 0;
        std::string text;
    };
    enum class Source { None, Lines, File };

    bool Open();
    bool Seek(long pos);
    bool ReadRaw(std::string& out);       // one line from the source, bypassing the cache
    bool ReadCached(std::string& out);    // one line through the cache
    void ScanStep();
    Section* Find(const std::string& key);

    Source source_ = Source::None;
    std::string path_;
    const char* const* lines_ = nullptr;
    std::FILE* file_ = nullptr;
    bool open_ = false;
    bool triedOpen_ = false;
    long pos_ = 0;
    long endIndex_ = -1;  // line array: index of "#End_Of_Ovl" once read
    long scanPos_ = 0;
    bool scanning_ = true;
    std::list<Section> sections_;
    std::list<CacheLine> cache_;
};

// The program's global store (the overlay file). Fatal stop when none is set.
TextStore& AppText();
// Installs the global store (not owned). Returns the previous one.
TextStore* SetAppText(TextStore* store);
