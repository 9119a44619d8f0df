/*
 * Reads keyed sections from an overlay file or from a line array, through one current position,
 * pos_. Find scans headers one line at a time, only until the wanted key turns up. TryGetLine then
 * walks that section's body using a per-section cursor, the known line starts and a small cache of
 * recently read lines. GetLine and GetMessage stop the program on a missing key, while TryGetLine
 * and HasKey only report it. The source must be set before the first look-up, because Open runs
 * only once.
 */
#include "base/TextStore.h"

#include "base/FatalStop.h"
#include "base/RegularFile.h"

#include <cstring>

TextStore::~TextStore() {
    if (file_) std::fclose(file_);
}

bool TextStore::SetSourceFile(const std::string& path) {
    if (source_ != Source::None) return false;
    source_ = Source::File;
    path_ = path;
    return true;
}

bool TextStore::SetSourceLines(const char* const* lines) {
    if (source_ != Source::None) return false;
    source_ = Source::Lines;
    lines_ = lines;
    return true;
}

bool TextStore::Open() {
    // Open is attempted only once. A failed open is remembered, and every later look-up fails at
    // once instead of retrying.
    if (triedOpen_) return open_;
    triedOpen_ = true;
    if (source_ == Source::File && !path_.empty()) {
        // Anything but a regular file (a FIFO, say) is refused, not waited on.
        file_ = OpenRegularFileForReading(path_);
        open_ = file_ != nullptr;
    } else if (source_ == Source::Lines) {
        open_ = lines_ != nullptr;
    }
    // With no source, or after a failed open, there is nothing to scan, so Find stops at once.
    if (!open_) scanning_ = false;
    pos_ = 0;
    return open_;
}

bool TextStore::Seek(long pos) {
    if (source_ == Source::File) {
        if (!file_ || std::fseek(file_, pos, SEEK_SET) != 0) return false;
    }
    pos_ = pos;
    return true;
}

// Reads at most kMaxLine bytes, up to and including a line feed. CR LF is
// given back as LF, as a text-mode read would, so a line of kMaxLine bytes
// is split at the same place whichever line end the file uses.
bool TextStore::ReadRaw(std::string& out) {
    out.clear();
    if (source_ == Source::Lines) {
        // The array has no count: nothing past its "#End_Of_Ovl" line exists.
        if (endIndex_ >= 0 && pos_ > endIndex_) return false;
        const char* line = lines_[pos_];
        if (std::strcmp(line, "#End_Of_Ovl") == 0) endIndex_ = pos_;
        size_t n = std::strlen(line);
        if (n > static_cast<size_t>(kMaxLine)) n = kMaxLine;
        out.assign(line, n);
        out.push_back('\n');
        ++pos_;
        return true;
    }
    int c = EOF;
    while (out.size() < static_cast<size_t>(kMaxLine)) {
        c = getc_unlocked(file_);
        if (c == EOF) break;
        // A CR that is not followed by LF is kept as text, and the byte read after it is pushed
        // back for the next pass.
        if (c == '\r') {
            int next = getc_unlocked(file_);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                ungetc(next, file_);
            }
        }
        out.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (out.empty()) return false;
    long after = std::ftell(file_);
    if (after < 0) return false;
    pos_ = after;
    return true;
}

// Cache entries are keyed by the start offset of their line. A hit moves the entry to the front
// and must still Seek past the line, because nothing was read from the file. A miss reads the line
// and, once 64 entries are held, drops the least recently used one.
bool TextStore::ReadCached(std::string& out) {
    if (source_ == Source::Lines) return ReadRaw(out);
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->start == pos_) {
            out = it->text;
            long next = pos_ + it->length;
            cache_.splice(cache_.begin(), cache_, it);
            return Seek(next);
        }
    }
    long start = pos_;
    if (!ReadRaw(out)) return false;
    if (static_cast<int>(cache_.size()) >= kCacheLines) cache_.pop_back();
    cache_.push_front({start, pos_ - start, out});
    return true;
}

// A header is '#' followed by at least one character other than the line feed, so a bare "#" line
// is body text. The key is the rest of the line without its line end, and the body starts at the
// next line.
void TextStore::ScanStep() {
    if (!scanning_) return;
    std::string line;
    // The scan keeps its own position, because body reads move pos_ between scan steps.
    if (!Seek(scanPos_) || !ReadRaw(line)) {
        scanning_ = false;
        return;
    }
    if (line.size() >= 2 && line[0] == '#' && line[1] != '\n') {
        Section s;
        s.key = line.substr(1);
        auto lf = s.key.find('\n');
        if (lf != std::string::npos) s.key.erase(lf);
        s.bodyPos = pos_;
        s.cursorLine = 0;
        s.cursorPos = pos_;
        s.lineStarts.push_back(pos_);
        sections_.push_back(std::move(s));
        if (sections_.back().key == "End_Of_Ovl") scanning_ = false;
    }
    scanPos_ = pos_;
}

TextStore::Section* TextStore::Find(const std::string& key) {
    if (!Open()) return nullptr;
    int index = 0;
    for (auto it = sections_.begin(); it != sections_.end(); ++it, ++index) {
        if (it->key == key) {
            // A hit among the first eleven sections keeps its place; a deeper hit moves to the
            // front, so keys used again are found sooner.
            if (index >= kMoveToFrontFrom) sections_.splice(sections_.begin(), sections_, it);
            return &*it;
        }
    }
    while (scanning_) {
        size_t before = sections_.size();
        ScanStep();
        if (sections_.size() > before && sections_.back().key == key) return &sections_.back();
    }
    return nullptr;
}

bool TextStore::TryGetLine(const std::string& key, int n, std::string& out) {
    Section* s = Find(key);
    if (!s || !open_ || n < 0) return false;
    int line = s->cursorLine;
    long pos = s->cursorPos;
    if (n < line) {
        // Every line below the cursor has been read, so its start is known.
        line = n;
        pos = s->lineStarts[static_cast<size_t>(n)];
    }
    if (!Seek(pos)) return false;
    std::string text;
    for (; line <= n; ++line) {
        if (static_cast<size_t>(line) == s->lineStarts.size()) s->lineStarts.push_back(pos_);
        if (!ReadCached(text)) return false;
    }
    auto lf = text.find('\n');
    if (lf != std::string::npos) text.erase(lf);
    s->cursorLine = n + 1;
    s->cursorPos = pos_;
    out = std::move(text);
    return true;
}

bool TextStore::HasKey(const std::string& key) { return Find(key) != nullptr; }

std::string TextStore::GetLine(const std::string& key, int n) {
    std::string out;
    if (!TryGetLine(key, n, out)) FatalStopF("TXBK Error !\nThe index '%s' was not found.", key.c_str());
    return out;
}

// A missing first line is a fatal stop, but any later failed read ends the message. Example: body
// lines "A" and "B" followed by "#Next" give "A\nB".
std::string TextStore::GetMessage(const std::string& key) {
    std::string message;
    for (int n = 0;; ++n) {
        std::string line;
        if (!TryGetLine(key, n, line)) {
            if (n == 0) FatalStopF("TXBK Error !\nThe index '%s' was not found.", key.c_str());
            break;  // end of the file ends the message too
        }
        if (!line.empty() && line[0] == '#') break;
        if (n > 0) message += '\n';
        message += line;
    }
    return message;
}

namespace {
TextStore* g_appText = nullptr;
}

TextStore& AppText() {
    if (!g_appText) FatalStop("No overlay text store.");
    return *g_appText;
}

TextStore* SetAppText(TextStore* store) {
    TextStore* old = g_appText;
    g_appText = store;
    return old;
}
