#include "shell/RadioModel.h"

#include "base/TextStore.h"
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "base/AppPaths.h"
#include "base/FatalStop.h"
#include "base/Prompt.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {
// Channel records live at two places (rows below and above 128).
int ChannelRecordAddress(int row) { return row <= 127 ? 0x0400 + 20 * row : 0x1600 + 20 * row; }

class Normaliser {
public:
    Normaliser(EepromImage& image, const EepromImage& initial, ModelType model)
        : img_(image), ini_(initial), d_(image.Data()), i_(initial.Data()), model_(model),
          lmr_(IsLmrModel(model)), nurv_(IsNurvModel(model)), n_(ChannelCountOf(model)) {}

    void Run();

private:
    void CopyBytes(int a, int n) { std::memcpy(d_ + a, i_ + a, static_cast<size_t>(n)); }
    void CopyBits(int a, uint8_t mask) { d_[a] = static_cast<uint8_t>((d_[a] & ~mask) | (i_[a] & mask)); }
    void SetBit(int a, int bit, bool on) {
        d_[a] = static_cast<uint8_t>(on ? d_[a] | (1u << bit) : d_[a] & ~(1u << bit));
    }
    // Load a row, take the listed raw bytes from the initial image, store the
    // loaded record back: the loader's fields keep the image's values.
    void Restore(int k, int row, std::initializer_list<std::pair<int, int>> blocks) {
        ChannelRecord rec(&img_);
        rec.LoadRecord(k, row);
        for (const auto& [a, n] : blocks) CopyBytes(a, n);
        rec.StoreRecord(0, row);
    }
    void SetNibbleTable(int table, int b, int value) { SetNibble(d_ + table, b, value); }
    int FirstChannelIn(int first, int last);

    void TwoToneCodes();
    void RecentreWindow(ChannelRecord& rec, int row, int tone);
    void FiveToneReceiveCodes();

    EepromImage& img_;
    const EepromImage& ini_;
    uint8_t* d_;
    const uint8_t* i_;
    ModelType model_;
    bool lmr_;
    bool nurv_;
    int n_;
};

// Row of the first used channel in first..last that is not inhibited, else
// of the first used one, else -1.
int Normaliser::FirstChannelIn(int first, int last) {
    ChannelRecord rec(&img_);
    int firstUsed = -1;
    for (int row = first; row <= last; ++row) {
        rec.LoadRecord(PlainChannelKindOf(model_), row);
        if (!rec.used) continue;
        if (!(rec.flags & 1)) return row;
        if (firstUsed < 0) firstUsed = row;
    }
    return firstUsed;
}

void Normaliser::Run() {
    ChannelRecord rec(&img_);
    const uint8_t plainKind = PlainChannelKindOf(model_);

    // 1. Header, signatures and fixed bytes.
    CopyBytes(0x00, 4);
    CopyBytes(0x08, 3);
    CopyBytes(0x1FF8, 8);
    CopyBytes(0x33F8, 8);
    CopyBytes(0xA4, 1);
    CopyBytes(0xA0, 1);

    // 2. Start-up channel.
    const int start = FirstChannelIn(0, n_ - 1);
    if (start >= 0) d_[0xA0] = static_cast<uint8_t>(start);

    // 3.-5. Start-up scan list and DTMF code.
    CopyBytes(0xA1, 1);
    d_[0xA2] = i_[0xA2];
    for (int n = 0; n < 10; ++n) {
        rec.LoadRecord(kind::ScanList, n);
        if (rec.scanMode != 0) {
            d_[0xA2] = static_cast<uint8_t>(n);
            break;
        }
    }
    d_[0xA3] = i_[0xA3];
    for (int n = 0; n < 10; ++n) {
        rec.LoadRecord(kind::Dtmf, n);
        if (rec.digitCount != 0) {
            d_[0xA3] = static_cast<uint8_t>(1 + n);
            break;
        }
    }

    // 6.
    CopyBits(0x66, 0x98);

    // 7. Start-up position inside each bank.
    for (int b = 0; b < n_ / 16; ++b) {
        const int row = FirstChannelIn(16 * b, 16 * b + 15);
        SetNibbleTable(0xA8, b, row >= 0 ? row - 16 * b : 0);
    }

    // 8. Channel marks beyond the 128 channels.
    if (Is128Model(model_)) {
        for (int a : {0x48, 0x49, 0x4A}) {
            if (d_[a] >= 0x7F) {
                d_[a] = i_[a];
                if (a == 0x48) CopyBits(0x64, 0x10);
            }
        }
    }

    // 9. Key assignment summary bits.
    {
        bool k1 = false, k2 = false, k3 = false;
        for (int a = 0x54; a <= 0x5F; ++a) {
            k1 = k1 || d_[a] == 29 || d_[a] == 32;
            k2 = k2 || d_[a] == 30 || d_[a] == 33;
            k3 = k3 || d_[a] == 31 || d_[a] == 34;
        }
        uint8_t b = static_cast<uint8_t>(d_[0x60] & ~0x0E);
        if (k1) b |= 0x02;
        if (k2) b |= 0x04;
        if (k3) b |= 0x08;
        if (!k1 || nurv_) b &= static_cast<uint8_t>(~0x20);
        if (!k2) b &= static_cast<uint8_t>(~0x40);
        if (!k3) b &= static_cast<uint8_t>(~0x80);
        d_[0x60] = b;
    }

    // 10. Bits this program does not edit.
    CopyBits(0x61, 0x20);
    CopyBits(0x62, 0x10);
    CopyBits(0x66, 0x5B);
    CopyBytes(0x7D, 1);
    if (lmr_) {
        CopyBits(0x61, 0x03);
        CopyBits(0x62, 0x02);
        CopyBits(0x63, 0x40);
        CopyBytes(0x77, 1);
        CopyBytes(0x8D, 1);
    } else {
        CopyBytes(0x7E, 1);
    }

    // 11. Opening text present.
    {
        bool text = false;
        for (int a = 0x1BA0; a <= 0x1BBF; ++a) text = text || d_[a] != 0x20;
        SetBit(0x65, 5, text);
    }

    // 12. Tone pairs, scan lists, DTMF codes.
    for (int row = 0; row <= 8; ++row) Restore(kind::ToneTable, row, {{0x0200 + 3 * row, 3}});
    for (int row = 0; row <= 9; ++row) Restore(kind::ScanList, row, {{0x0290 + 18 * row, 1}});
    for (int row = 0; row <= 9; ++row) Restore(kind::Dtmf, row, {{0x0220 + 9 * row, 9}});

    // 13. Digital signalling in use (Nurv models).
    SetBit(0x64, 3, false);
    if (nurv_) {
        for (int row = 0; row < n_; ++row) {
            rec.LoadRecord(plainKind, row);
            if (rec.used && (rec.signalFlags & 1)) {
                SetBit(0x64, 3, true);
                break;
            }
        }
    }

    // 14. Channel rows: unused rows take the initial record; bits this
    // program does not edit come from the initial image.
    const uint8_t channelKind = ChannelKindOf(model_);
    for (int row = 0; row < n_; ++row) {
        const int a = ChannelRecordAddress(row);
        rec.LoadRecord(channelKind, row);
        CopyBytes(a, 20);
        if (rec.used) rec.StoreRecord(0, row);
        uint8_t* r = d_ + a;
        const uint8_t* i = i_ + a;
        auto copyBits = [&](int n, uint8_t mask) { r[n] = static_cast<uint8_t>((r[n] & ~mask) | (i[n] & mask)); };
        copyBits(9, 0x20);
        if (r[14] == 0) r[14] = 1;
        if (lmr_) {
            copyBits(10, 0x08);
            copyBits(11, 0xF1);
            copyBits(15, 0xCF);
            r[16] = i[16];
            r[17] = i[17];
            r[18] = i[18];
            const uint8_t set = r[19] != 0 ? 0xFF : 0x00;
            r[10] = static_cast<uint8_t>((r[10] & ~0x01) | (set & 0x01));
            r[11] = static_cast<uint8_t>((r[11] & ~0x0C) | (set & 0x0C));
        }
        if (!nurv_) r[12] &= static_cast<uint8_t>(~0x40);
        if (model_ == ModelType::NurvPmr) {
            if (!(r[12] & 0x40)) {
                copyBits(12, 0x20);
            } else {
                r[19] |= 0x80;
                r[18] = i[18];
                copyBits(15, 0xC0);
            }
        }
    }

    // 15. Last used position of each bank; SmarTrunk flags only in bank mode.
    for (int b = 0; b < n_ / 16; ++b) {
        int last = 0;
        for (int p = 0; p < 16; ++p) {
            rec.LoadRecord(plainKind, 16 * b + p);
            if (rec.used) last = p;
        }
        SetNibbleTable(0x338, b, last);
    }
    if (d_[0x61] & 0x04) CopyBytes(0x336, 2);

    // 16. 5-tone transmit codes.
    for (int row = 0; row <= 31; ++row) Restore(kind::FiveToneTx, row, {{0x0340 + 6 * row, 4}, {0x0344 + 6 * row, 2}});
    if (lmr_)
        for (int row = 1; row <= 31; ++row) CopyBytes(0x0340 + 6 * row, 4);

    // 17./18. 2-tone codes (LMR) or 5-tone receive codes (PMR).
    if (lmr_)
        TwoToneCodes();
    else
        FiveToneReceiveCodes();

    // 19.
    if (!nurv_) CopyBits(0x64, 0x03);

    // 20. MSK tables (Nurv models).
    if (nurv_) {
        for (int h = 0; h < 8; ++h) {
            CopyBytes(0x3A28 + 9 * h, 2);
            CopyBits(0x3A2A + 9 * h, 0xF8);
            CopyBits(0x3A2B + 9 * h, 0xF8);
            CopyBits(0x3A2C + 9 * h, 0x80);
        }
        for (int e = 0; e < 32; ++e) CopyBits(0x3405 + 6 * e, 0xC0);
    }
}

void Normaliser::TwoToneCodes() {
    ChannelRecord rec(&img_);
    auto takeCommonBits = [&](int row) {
        const int o = 9 * row;
        CopyBits(0x01B2 + o, 0xC8);
        CopyBytes(0x01B0 + o, 1);
        CopyBits(0x01B3 + o, 0x40);
        CopyBits(0x01B4 + o, 0x80);
    };

    rec.LoadRecord(kind::TwoToneCode, 0);
    CopyBytes(0x01B0, 4);
    CopyBytes(0x01B4, 1);
    rec.StoreRecord(0, 0);
    takeCommonBits(0);

    for (int row = 1; row <= 3; ++row) {
        rec.LoadRecord(kind::TwoToneCode, row);
        CopyBytes(0x01AC + 9 * row, 4);
        CopyBytes(0x01B0 + 9 * row, 4);
        CopyBytes(0x01B4 + 9 * row, 1);
        RecentreWindow(rec, row, 0);
        RecentreWindow(rec, row, 1);
        takeCommonBits(row);
    }
    for (int row = 4; row <= 8; ++row) {
        CopyBytes(0x01AC + 9 * row, 4);
        CopyBytes(0x01B0 + 9 * row, 4);
        CopyBytes(0x01B4 + 9 * row, 1);
    }
}

// Puts a tone's decode window (low, high) symmetric around its centre as
// closely as the stored form allows: +-1 % around the centre, then a small
// search over offsets and nudges for the pair whose stored centre is nearest.
void Normaliser::RecentreWindow(ChannelRecord& rec, int row, int t) {
    auto round = [](double x) { return static_cast<int>(RoundHalfEven(x)); };
    for (int pass = 0; pass < 2; ++pass) {
        int c = static_cast<int>((rec.decodeLow[t] + rec.decodeHigh[t]) / 2.0 * 10);
        if (pass == 0) {
            if (c <= 2500) c = 2500;
            if (c >= 32995) c = 32995;
        }
        rec.decodeHigh[t] = round(c * 1.01 / 10);
        rec.decodeLow[t] = round(c * 0.99 / 10);
        rec.StoreRecord(0, row);

        double f = c / 10.0;
        if (f < 250) f = 250;
        if (f > 3300) f = 3300;
        const int A = static_cast<int>(0.0015 * f);
        const int S = static_cast<int>(0.0005 * f + 1);
        double best = 10000;
        int bestLow = rec.decodeLow[t], bestHigh = rec.decodeHigh[t];
        bool done = false;
        // Offsets 0, 0.5, -0.5, 1, -1, ... up to A; nudges 0, 1, -1, ... up to S.
        for (int oi = 0; !done && (oi + 1) / 2 * 0.5 <= A; ++oi) {
            const double o = (oi % 2 == 1 ? 1 : -1) * ((oi + 1) / 2) * 0.5;
            for (int si = 0; !done && (si + 1) / 2 <= S; ++si) {
                const int s = (si % 2 == 1 ? 1 : -1) * ((si + 1) / 2);
                const int high = round((f + o) * 1.01 + s);
                const int low = round((f + o) * 0.99 + s);
                rec.decodeHigh[t] = high;
                rec.decodeLow[t] = low;
                rec.StoreRecord(0, row);
                rec.Reload();
                const double dist = std::fabs((rec.decodeLow[t] + rec.decodeHigh[t]) / 2.0 - f);
                if (dist < best) {
                    best = dist;
                    bestLow = low;
                    bestHigh = high;
                }
                done = best <= 0.00001;
            }
        }
        rec.decodeLow[t] = bestLow;
        rec.decodeHigh[t] = bestHigh;
        rec.StoreRecord(0, row);
        rec.Reload();
    }
}

void Normaliser::FiveToneReceiveCodes() {
    ChannelRecord rec(&img_);
    rec.LoadRecord(kind::FiveToneRx, 0);
    CopyBytes(0x01B0, 4);
    CopyBytes(0x01B4, 1);
    rec.StoreRecord(0, 0);
    CopyBits(0x01B2, 0x08);
    for (int row = 1; row <= 8; ++row) {
        rec.LoadRecord(kind::FiveToneRx, row);
        CopyBytes(0x01AC + 9 * row, 4);
        CopyBytes(0x01B0 + 9 * row, 4);
        CopyBytes(0x01B4 + 9 * row, 1);
        rec.StoreRecord(0, row);
        CopyBits(0x01B2 + 9 * row, 0x08);
    }
}

PromptAnswer AskWarning(const char* key) {
    return AppPrompt().Ask(AppText().GetMessage(key), AppText().GetText("GI_Sys_AppTitle"), PromptIcon::Warning,
                           PromptButtons::OkCancel);
}
}  // namespace

ModelDocument::ModelDocument() {
    working.Resize(map::kMapSize);
    initial.Resize(map::kMapSize);
    saved.Resize(map::kMapSize);
}

void MarkSaved(ModelDocument& doc) {
    doc.saved.Assign(doc.working);
    doc.modified = false;
}

std::string InitialFilePath(const ModelDocument& doc, ModelType m) {
    std::string folder = doc.dataFolder.empty() ? DataFolder() : doc.dataFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + AppText().GetLine("GI_App_InitialFile", static_cast<int>(m));
}

void LoadInitialImage(ModelDocument& doc, ModelType m) {
    const std::string path = InitialFilePath(doc, m);
    EepromImage image;
    image.Resize(map::kMapSize);
    // The reader shows its own message for a file it cannot read; a file that
    // reads but holds no radio image gets only the fatal message.
    if (LoadInitialImageFile(path, image, m) != FileError::None) FatalStopF("Cannot open '%s'.", path.c_str());
    PrepareImage(image, image, m);
    doc.initial.Assign(image);
}

void PrepareImage(EepromImage& image, const EepromImage& initial, ModelType model) {
    if (image.Size() < map::kMapSize || initial.Size() < map::kMapSize)
        FatalStop("Image to prepare is not a full radio map.");
    if (&image == &initial) {
        const EepromImage copy = initial;
        Normaliser(image, copy, model).Run();
    } else {
        Normaliser(image, initial, model).Run();
    }
}

ModelChange ChangeModel(ModelDocument& doc, ModelType newModel, bool interactive) {
    const ModelType old = doc.model;
    if (newModel == old) {
        // Nothing to change, but the bits must still name the model: an
        // adopted Nurv image may lack the 256-channel bit, and a file saved
        // with the 16 KiB map and that bit clear could not be opened again.
        SetModelBits(doc.working, doc.model);
        return ModelChange::Unchanged;
    }

    const bool sameFamily = IsLmrModel(old) == IsLmrModel(newModel);
    const bool plain = !IsNurvModel(old) && !IsNurvModel(newModel);
    if (sameFamily && plain && Is128Model(old) && !Is128Model(newModel)) {
        // Case A: 128 -> 256 channels; the new upper half comes from the new
        // model's initial image.
        doc.model = newModel;
        LoadInitialImage(doc, newModel);
        if (interactive) {
            MarkSaved(doc);
            doc.fileName.clear();
            auto copy = [&](int a, int n) { doc.working.WriteBlock(a, doc.initial.Data() + a, n); };
            copy(0x2000, 0x0A00);
            copy(0x2A00, 0x0800);
            copy(0x3200, 0x00A0);
            copy(0x33F8, 8);
            uint8_t marks[3];
            doc.working.ReadBlock(0x48, marks, 3);
            const uint8_t place = static_cast<uint8_t>((doc.working.GetByte(0x64) & 0x10) ? 0 : 0x08);
            ChannelRecord rec(&doc.initial);
            const uint8_t k = ChannelKindOf(newModel);
            for (int row = 128; row <= 255; ++row) {
                rec.image = &doc.initial;
                rec.LoadRecord(k, row);
                // The global mode bit belongs to the working image, not the row.
                rec.attribute = static_cast<uint8_t>((rec.attribute & 0x07) | place);
                rec.image = &doc.working;
                rec.StoreRecord(k, row);
            }
            doc.working.WriteBlock(0x48, marks, 3);
            // SmarTrunk flags of banks 8-15 (written directly: the working
            // image still carries the 128-channel model bits here).
            doc.working.SetByte(0x337, 0);
        }
    } else if (sameFamily && plain && !Is128Model(old) && Is128Model(newModel)) {
        // Case B: 256 -> 128 channels.
        if (interactive && AskWarning("GI_AppMess_ChangeModel_2") != PromptAnswer::Ok) return ModelChange::Cancelled;
        doc.model = newModel;
        LoadInitialImage(doc, newModel);
        if (interactive) {
            MarkSaved(doc);
            doc.fileName.clear();
        }
        for (int a : {0x48, 0x49, 0x4A})
            if (doc.working.GetByte(a) >= 128) doc.working.SetByte(a, 127);
    } else {
        // Case C: the image of the other model replaces the working image.
        if (interactive && AskWarning("GI_AppMess_ChangeModel") != PromptAnswer::Ok) return ModelChange::Cancelled;
        doc.model = newModel;
        LoadInitialImage(doc, newModel);
        if (interactive) {
            doc.working.Assign(doc.initial);
            MarkSaved(doc);
            doc.fileName.clear();
        }
    }
    SetModelBits(doc.working, doc.model);
    return ModelChange::Changed;
}

void AdoptImage(ModelDocument& doc, const EepromImage& image) {
    doc.working.Assign(image);
    ChangeModel(doc, ModelOfImage(doc.working), false);
    PrepareImage(doc.working, doc.initial, doc.model);
}

bool HasUsedChannel(const EepromImage& image, ModelType model) {
    if (image.Size() < map::kMapSize) return false;
    const int n = ChannelCountOf(model);
    for (int row = 0; row < n; ++row)
        if (image.GetByte(ChannelRecordAddress(row)) != 0xFF) return true;
    return false;
}
