#pragma once
// Clone data file: an EepromImage as text. A header line of two codes, a
// comment line, then data lines "AAAACC" + CC bytes in hexadecimal.
//
// One CloneFile object serves one save or one load. Every failure is shown
// once, here, through ReportFileError; a failed load leaves the image as it
// was, and a failed save leaves an existing file as it was. Only regular
// files (or links to them) are read: a FIFO or a device is FileOpen at once.
#include "radio/MemoryMap.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class EepromImage;

enum class FileError : uint8_t {
    None = 0,
    FileOpen = 1,    // cannot open or create the file
    FileAccess = 2,  // read or write failed part-way
    Model = 3,       // first header code refused
    Extra = 4,       // second header code (map revision) refused
    MapRev = 5,      // keyed style: "MapRev=" value refused
    Format = 6,      // header or data line malformed
    Coverage = 7,    // some expected bytes missing
    Data = 8,        // bytes outside the image or the expected ranges, or image check failed
    Newer = 9,       // image made by a newer program
};

inline int ToInt(FileError e) { return static_cast<int>(e); }
// Overlay key of the message for a code; nullptr for 0 and values outside 1-9.
const char* FileErrorKey(FileError e);

class CloneFile {
public:
    // (modelCode, mapRevision, out result) -> accept. On refusal it stores the code.
    using HeaderCheck = std::function<bool(int modelCode, int mapRevision, FileError& result)>;
    // Keyed style: decides whether the file's "MapRev=" value is acceptable.
    using MapRevisionCheck = std::function<bool(int revision)>;

    CloneFile() = default;
    CloneFile(const CloneFile&) = delete;
    CloneFile& operator=(const CloneFile&) = delete;

    // Not owned; must outlive the CloneFile. Loads and coverage checks follow
    // the size the image has at the time, also when it changed since.
    void Attach(EepromImage& image);
    void SetKeyedHeader(bool keyed) { keyedHeader_ = keyed; }
    void SetCodes(int modelCode, int mapRevision) {
        modelCode_ = modelCode;
        mapRevision_ = mapRevision;
    }
    void SetComment(const std::string& text) { comment_ = text; }
    void SetHeaderCheck(HeaderCheck check) { onHeader_ = std::move(check); }
    void SetMapRevisionCheck(MapRevisionCheck check) { onMapRevision_ = std::move(check); }
    // Data bytes per line (1-255); lines are aligned to multiples of it.
    void SetBytesPerLine(int n);
    void SetKeyedRevision(int revision) { keyedRevision_ = revision; }
    int KeyedRevision() const { return keyedRevision_; }
    // Save and Load report their result unless this is switched off
    // (callers that show the result their own way, e.g. the command-line tool).
    void SetReporting(bool report) { report_ = report; }

    // Writes into a temporary file beside path and renames it over path only
    // when everything was written. Where the folder refuses the temporary
    // file, or the file has further hard links, writes in place instead and
    // puts the old content back when that fails part-way. Symbolic links are
    // followed (a dangling one creates its target). Returns None, FileOpen
    // or FileAccess.
    FileError Save(const std::string& path, AddressRangeList ranges);
    // Reads into the attached image; with ranges, also checks coverage.
    FileError Load(const std::string& path, AddressRangeList ranges = nullptr);
    // Compares the bytes loaded so far with ranges: None, Coverage or Data.
    FileError CheckCoverage(AddressRangeList ranges);

    // Warning box "headline\n\nmessage" captioned with the application title;
    // nothing for None or a value outside 1-9.
    static void ReportFileError(FileError code);

private:
    FileError DoSave(const std::string& path, AddressRangeList ranges);
    FileError DoLoad(const std::string& path, AddressRangeList ranges);
    FileError ReadLines(std::FILE* file);
    FileError DataLine(const std::string& line);
    void SetExpected(AddressRangeList ranges);
    void Finish(FileError result);

    EepromImage* image_ = nullptr;
    bool keyedHeader_ = true;
    int modelCode_ = 0;
    int mapRevision_ = 0;
    std::string comment_;
    int bytesPerLine_ = 16;
    int keyedRevision_ = -1;
    bool report_ = true;
    MapRevisionCheck onMapRevision_;
    HeaderCheck onHeader_;
    std::vector<uint8_t> expectedBits_;
    std::vector<uint8_t> loadedBits_;
};
