#include "radio/CloneFile.h"

#include "base/TextStore.h"
#include "radio/EepromImage.h"
#include "base/FatalStop.h"
#include "base/Prompt.h"
#include "base/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMinDataLine = 8;
constexpr int kMaxDataLine = 516;  // "AAAACC" + 255 bytes
// Longer lines are kept only this far: enough to fail every length test and
// to find "MapRev=" in any sensible comment.
constexpr size_t kKeepLine = 4096;

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

int HexField(const std::string& s, size_t at, int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) v = v * 16 + HexValue(s[at + static_cast<size_t>(i)]);
    return v;
}

// One line of the file, without its line end (LF or CR LF). A last line
// without a line end counts as a line. Returns false at the end of the
// file or on a read error (see Failed()).
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}

    bool Next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            int c = std::getc(file_);
            if (c == EOF) break;
            any = true;
            if (c == '\n') break;
            if (line.size() < kKeepLine) {
                line.push_back(static_cast<char>(c));
            } else if (line[0] != '#') {
                break;  // far too long for a header or data line: fails as it is
            }
        }
        if (!line.empty() && line.back() == '\r' && line.size() < kKeepLine) line.pop_back();
        return any;
    }
    bool Failed() const { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

// Digits from position at, as a C library would read them: optional sign,
// decimal digits, 0 when there are none; clamped to the int range.
int DecimalAt(const std::string& s, size_t at) {
    if (at >= s.size()) return 0;
    size_t i = at;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool PWriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The folder part of a path ("." when it has none, "/" for the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Follows symbolic links to the file a save must write. A link whose
// target does not exist yet names the file to create: the link is kept.
bool ResolveSaveTarget(const std::string& path, std::string& target) {
    constexpr int kMaxLinks = 40;  // as the kernel: beyond that it is a loop
    std::string p = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        std::string link(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
        link.resize(static_cast<size_t>(n));
        if (link[0] == '/') {
            p = link;
        } else {
            const std::string folder = FolderOf(p);
            p = (folder == "/" ? std::string() : folder) + "/" + link;
        }
    }
    return false;
}

// Rolling back an in-place write keeps the old content in memory; a clone
// data file is some 40 KB, so anything this large is not one.
constexpr off_t kMaxInPlaceBytes = 64L * 1024 * 1024;

// Writes text over the existing regular file target without replacing it
// (its folder refuses new files, or other hard links share it). The old
// bytes are read first; if writing fails part-way they are written back.
FileError WriteInPlace(const std::string& target, const std::string& text) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FileError::FileOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxInPlaceBytes) {
        ::close(fd);
        return FileError::FileOpen;
    }
    std::string old;
    old.reserve(static_cast<size_t>(st.st_size));
    char chunk[8192];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || old.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxInPlaceBytes)) {
            ::close(fd);  // nothing written yet
            return FileError::FileOpen;
        }
        if (n == 0) break;
        old.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    if (::ftruncate(fd, 0) == 0 && PWriteAll(fd, text) && ::fsync(fd) == 0) {
        ::close(fd);
        return FileError::None;
    }
    // Best effort: the old content back in full.
    if (::ftruncate(fd, 0) == 0 && PWriteAll(fd, old)) ::fsync(fd);
    ::close(fd);
    return FileError::FileAccess;
}

// Saves text at path. Normally through a temporary file beside the target
// that replaces it only when complete; in place (with rollback) where the
// folder refuses the temporary file or the target has further hard links.
FileError WriteFile(const std::string& path, const std::string& text) {
    if (path.empty()) return FileError::FileOpen;
    std::string target;
    if (!ResolveSaveTarget(path, target)) return FileError::FileOpen;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return FileError::FileOpen;
    // A file the user may not write stays protected, although the folder
    // would let us replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0) return FileError::FileOpen;
    // Renaming over one name of several would leave the others on the old content.
    if (exists && st.st_nlink > 1) return WriteInPlace(target, text);

    // Short and fixed in length, so a file name near the limit still saves.
    const std::string folder = FolderOf(target);
    std::string tempName = (folder == "/" ? std::string() : folder) + "/.ktr3300-XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return exists ? WriteInPlace(target, text) : FileError::FileOpen;
    if (exists) {
        ::fchmod(fd, st.st_mode & 07777);
        // Saved by someone who may (root): the file keeps its owner. Where
        // that is not allowed the new file is ours, with the old mode.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
    } else {
        ::fchmod(fd, NewFileMode());
    }

    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(tempName.c_str(), target.c_str()) != 0) {
        ::unlink(tempName.c_str());
        return FileError::FileAccess;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);  // best effort: make the rename itself durable
        ::close(dirFd);
    }
    return FileError::None;
}

}  // namespace

const char* FileErrorKey(FileError e) {
    switch (e) {
    case FileError::FileOpen: return "GI_Mess_FileErr_FileOpen";
    case FileError::FileAccess: return "GI_Mess_FileErr_FileAccess";
    case FileError::Model: return "GI_Mess_FileErr_Model";
    case FileError::Extra: return "GI_Mess_FileErr_Extra";
    case FileError::MapRev: return "GI_Mess_FileErr_MapRev";
    case FileError::Format: return "GI_Mess_FileErr_Format";
    case FileError::Coverage: return "GI_Mess_FileErr_Coverage";
    case FileError::Data: return "GI_Mess_FileErr_Data";
    case FileError::Newer: return "GI_Mess_FileErr_Newer";
    default: return nullptr;
    }
}

void CloneFile::ReportFileError(FileError code) {
    const char* key = FileErrorKey(code);
    if (!key) return;
    TextStore& text = AppText();
    const std::string message = text.GetText(key);
    const std::string headline = text.GetText("GI_Mess_FileErr_Headline");
    AppPrompt().Ask(headline + "\n\n" + message, text.GetText("GI_Sys_AppTitle"), PromptIcon::Warning,
                    PromptButtons::Ok);
}

void CloneFile::Attach(EepromImage& image) {
    image_ = &image;
    const size_t bytes = (static_cast<size_t>(image.Size()) + 7) / 8;
    loadedBits_.assign(bytes, 0);
    expectedBits_.assign(bytes, 0);
    for (int a = 0; a < image.Size(); ++a) expectedBits_[static_cast<size_t>(a) / 8] |= 1u << (a % 8);
}

void CloneFile::SetBytesPerLine(int n) {
    // The count field has two hex digits.
    bytesPerLine_ = n < 1 ? 1 : (n > 255 ? 255 : n);
}

void CloneFile::Finish(FileError result) {
    if (report_) ReportFileError(result);
}

FileError CloneFile::Save(const std::string& path, AddressRangeList ranges) {
    if (!image_) FatalStop("CloneFile: no image attached (Save).");
    FileError result = DoSave(path, ranges);
    Finish(result);
    return result;
}

FileError CloneFile::DoSave(const std::string& path, AddressRangeList ranges) {
    // The whole text is built first, then written in one go (WriteFile).
    std::string text;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04X%04X\r\n", modelCode_ & 0xFFFF, mapRevision_ & 0xFFFF);
    text += buf;
    // A line end inside the comment would turn its rest into a bad data line.
    std::string comment = comment_;
    for (char& c : comment)
        if (c == '\r' || c == '\n') c = ' ';
    if (keyedHeader_) {
        text += "#Comment=" + comment + "\r\n";
        std::snprintf(buf, sizeof buf, "#MapRev=%d\r\n", keyedRevision_);
        text += buf;
    } else {
        text += "#" + comment + "\r\n";
    }
    const EepromImage& image = *image_;
    for (AddressRangeList r = ranges; r && r->last >= r->first; ++r) {
        if (!image.IsValidAddress(r->first) || !image.IsValidAddress(r->last)) break;
        int address = r->first;
        while (address <= r->last) {
            int count = bytesPerLine_ - address % bytesPerLine_;
            if (r->last - address + 1 < count) count = r->last - address + 1;
            std::snprintf(buf, sizeof buf, "%04X%02X", address, count);
            text += buf;
            for (int i = 0; i < count; ++i) {
                std::snprintf(buf, sizeof buf, "%02X", image.GetByte(address + i));
                text += buf;
            }
            text += "\r\n";
            address += count;
        }
    }

    return WriteFile(path, text);
}

FileError CloneFile::Load(const std::string& path, AddressRangeList ranges) {
    if (!image_) FatalStop("CloneFile: no image attached (Load).");
    EepromImage backup;
    backup.Assign(*image_);
    FileError result = DoLoad(path, ranges);
    if (result != FileError::None) image_->Assign(backup);
    Finish(result);
    return result;
}

FileError CloneFile::DoLoad(const std::string& path, AddressRangeList ranges) {
    // Sized from the image as it is now: it may have been resized since Attach.
    loadedBits_.assign((static_cast<size_t>(image_->Size()) + 7) / 8, 0);
    // Only a regular file: a FIFO or a device would hang the open or the read.
    std::FILE* file = OpenRegularFileForReading(path);
    if (!file) return FileError::FileOpen;
    FileError result = ReadLines(file);
    std::fclose(file);
    if (result == FileError::None && ranges) result = CheckCoverage(ranges);
    return result;
}

FileError CloneFile::ReadLines(std::FILE* file) {
    LineReader reader(file);
    std::string line;

    if (!reader.Next(line)) return reader.Failed() ? FileError::FileAccess : FileError::Format;
    if (line.size() != 8) return FileError::Format;
    for (char c : line)
        if (c < '0' || c > '9') return FileError::Format;
    // Each digit is one hex nibble: the codes in use hold decimal digits only.
    const int first = HexField(line, 0, 4);
    const int second = HexField(line, 4, 4);
    if (onHeader_) {
        FileError refused = FileError::None;
        if (!onHeader_(first, second, refused)) return refused == FileError::None ? FileError::Model : refused;
    } else {
        if (first != modelCode_) return FileError::Model;
        if (second != mapRevision_) return FileError::Extra;
    }

    bool seenData = false;
    while (reader.Next(line)) {
        if (!line.empty() && line[0] == '#') {
            if (line.find("MapRev=", 1) != std::string::npos) keyedRevision_ = DecimalAt(line, 8);
            continue;
        }
        if (!seenData) {
            seenData = true;
            if (keyedHeader_ && (!onMapRevision_ || !onMapRevision_(keyedRevision_))) return FileError::MapRev;
        }
        FileError e = DataLine(line);
        if (e != FileError::None) return e;
    }
    return reader.Failed() ? FileError::FileAccess : FileError::None;
}

FileError CloneFile::DataLine(const std::string& line) {
    const int length = static_cast<int>(line.size());
    if (length < kMinDataLine || length > kMaxDataLine) return FileError::Format;
    for (char c : line)
        if (!IsHex(c)) return FileError::Format;
    const int address = HexField(line, 0, 4);
    const int count = HexField(line, 4, 2);
    if (length != count * 2 + 6) return FileError::Format;
    if (!image_->IsValidAddress(address) || !image_->IsValidAddress(address + count - 1)) return FileError::Data;
    for (int i = 0; i < count; ++i) {
        const int a = address + i;
        image_->SetByte(a, static_cast<uint8_t>(HexField(line, 6 + static_cast<size_t>(i) * 2, 2)));
        loadedBits_[static_cast<size_t>(a) / 8] |= static_cast<uint8_t>(1u << (a % 8));
    }
    return FileError::None;
}

void CloneFile::SetExpected(AddressRangeList ranges) {
    expectedBits_.assign((static_cast<size_t>(image_->Size()) + 7) / 8, 0);
    for (AddressRangeList r = ranges; r && r->last >= r->first; ++r) {
        if (!image_->IsValidAddress(r->first) || !image_->IsValidAddress(r->last)) break;
        for (int a = r->first; a <= r->last; ++a)
            expectedBits_[static_cast<size_t>(a) / 8] |= static_cast<uint8_t>(1u << (a % 8));
    }
}

FileError CloneFile::CheckCoverage(AddressRangeList ranges) {
    if (!image_) FatalStop("CloneFile: no image attached (CheckCoverage).");
    SetExpected(ranges);
    if (expectedBits_ == loadedBits_) return FileError::None;
    for (size_t i = 0; i < loadedBits_.size(); ++i) {
        // Bytes loaded where the (since shrunk) image no longer reaches lie outside it.
        const uint8_t expected = i < expectedBits_.size() ? expectedBits_[i] : 0;
        if (loadedBits_[i] & ~expected) return FileError::Data;
    }
    return FileError::Coverage;
}
