/*
 * Applies the application's acceptance rules on top of CloneFile. Every load and save first sets
 * up a CloneFile the same way: plain header, current codes, header filter and reporting. Opening
 * reads into a scratch image and copies it into the working image only after the data, image,
 * version and coverage checks pass. The initial-file load works in place and restores a saved copy
 * when the lenient check fails.
 */
#include "radio/CloneFileRules.h"

#include "radio/EepromImage.h"

#include <algorithm>

// result is written only on rejection; on true it keeps whatever the caller put there.
bool AcceptCloneFileHeader(int modelCode, int mapRevision, FileError& result) {
    if (modelCode != kCloneFileModelCode) {
        result = FileError::Model;
        return false;
    }
    if (mapRevision != kCloneFileMapRevision && mapRevision != kCloneFileOldMapRevision) {
        result = FileError::Extra;
        return false;
    }
    return true;
}

namespace {
void SetUpApplicationStyle(CloneFile& file, EepromImage& image, bool report) {
    file.Attach(image);
    file.SetKeyedHeader(false);
    file.SetCodes(kCloneFileModelCode, kCloneFileMapRevision);
    file.SetHeaderCheck(&AcceptCloneFileHeader);
    // Revision filtering is left to AcceptCloneFileHeader, which takes both the current and the
    // old revision, so this check passes any value.
    file.SetMapRevisionCheck([](int) { return true; });
    file.SetReporting(report);
}

FileError Reported(FileError e, bool report) {
    if (report) CloneFile::ReportFileError(e);
    return e;
}
}  // namespace

FileError OpenCloneDataFile(const std::string& path, EepromImage& working, bool report,
                            const ImageVersionCheck& versionCheck) {
    // Everything happens on a zeroed scratch image of the working image's size.
    EepromImage scratch;
    // At least kMapSize bytes, since CheckImage rejects any smaller image.
    scratch.Resize(std::max(working.Size(), map::kMapSize));

    CloneFile file;
    SetUpApplicationStyle(file, scratch, report);
    FileError e = file.Load(path, nullptr);
    if (e != FileError::None) return e;

    if (!CheckImage(scratch, true)) return Reported(FileError::Data, report);
    if (versionCheck && !versionCheck(scratch)) return Reported(FileError::Newer, report);
    // Coverage is chosen from the loaded data, not from a caller's model: bit 4 of 0x0061 marks a
    // 256-channel image, which must cover 16K.
    const bool big = scratch.GetByte(map::kAddrModelBits) & 0x10;
    e = file.CheckCoverage(big ? ImageRange16K : ImageRange8K);
    if (e != FileError::None) return Reported(e, report);

    working.Assign(scratch);
    return FileError::None;
}

std::string CloneFileComment(const EepromImage& image) {
    auto field = [&image](int address) {
        std::string s;
        for (int i = 0; i < map::kCommentLength; ++i) {
            const int a = address + i;
            const uint8_t b = image.IsValidAddress(a) ? image.GetByte(a) : 0x20;
            s.push_back(b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : ' ');
        }
        return s;
    };
    auto trimRight = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // For "AB" plus 14 blanks followed by "CD" plus 14 blanks, the result is "ABCD".
    return trimRight(trimRight(field(map::kAddrComment1)) + field(map::kAddrComment2));
}

FileError SaveCloneDataFile(const std::string& path, const EepromImage& image, ModelType model, bool report) {
    CloneFile file;
    // Save only reads the image.
    SetUpApplicationStyle(file, const_cast<EepromImage&>(image), report);
    file.SetComment(CloneFileComment(image));
    return file.Save(path, FileRangeOf(model));
}

FileError LoadInitialImageFile(const std::string& path, EepromImage& image, ModelType model, bool report) {
    EepromImage before;
    // A full copy, put back when the file loads but fails the lenient check.
    before.Assign(image);
    CloneFile file;
    SetUpApplicationStyle(file, image, report);
    FileError e = file.Load(path, FileRangeOf(model));
    if (e != FileError::None) return e;
    if (!CheckImage(image, false)) {
        // Not reported: the caller's own stop ("Cannot open ...") is the only
        // message for an initial file that reads but fails the check.
        image.Assign(before);
        return FileError::Data;
    }
    return FileError::None;
}
