#include "radio/FactoryImage.h"

#include "radio/ChannelRecord.h"

#include <cstring>

namespace {
void Spaces(EepromImage& image, int a, int n) {
    for (int i = 0; i < n; ++i) image.SetByte(a + i, 0x20);
}
}  // namespace

EepromImage BuildFactoryImage(ModelType m) {
    EepromImage image;
    image.Resize(map::kMapSize);
    uint8_t* d = image.Data();

    // Header and maker signatures.
    d[0] = 0x21;
    d[1] = 0x40;
    d[2] = 0x02;
    std::memcpy(d + map::kAddrSignature1, map::kSignature, 8);
    std::memcpy(d + map::kAddrSignature2, map::kSignature, 8);
    SetModelBits(image, m);

    // Common settings: beep on at a middle level, contrast in the middle,
    // the channel marks on channel 1, start-up on channel 1.
    d[0x51] = 0x03;  // beep level
    d[0x53] = 16;    // contrast
    d[0x65] |= 0x80; // key beep on
    d[0x64] |= 0x10; // third channel mark in use
    d[0x74] = 10;    // 5-tone link timers, 100 ms
    d[0x75] = 10;
    d[0x76] = 10;
    d[0x78] = 10;    // first tone period / long tone
    d[0x79] = 10;
    d[0x7A] = 10;    // DTMF timers, 100 ms each
    d[0x7B] = 10;
    d[0x7C] = 10;
    d[0x7F] = 50;    // scan stop timer 5 s
    d[0x80] = 20;    // scan resume timer 2 s
    d[0x81] = 10;
    d[0x82] = 10;
    d[0x8E] = 5;
    d[0x8F] = 5;
    d[0x90] = 10;
    d[0xA3] = 1;
    // Values whose stored form 0 lies outside the setting's range.
    d[0x0B] = 1;      // DTCS decode setting 12 (stored as value - 11)
    d[0x45] = 95;     // low beep 800 Hz (76800 / (n + 1))
    d[0x46] = 47;     // high beep 1600 Hz
    d[0x1A6] = 192;   // user CTCSS 100.0 Hz: 2^1 * 9600 / 192
    d[0x1A7] = 1;

    Spaces(image, map::kAddrComment1, 2 * map::kCommentLength);
    Spaces(image, 0x1BA0, 32);  // opening text

    // Channels: unused rows with blank names, tones off.
    ChannelRecord rec(&image);
    const uint8_t k = ChannelKindOf(m);
    for (int row = 0; row < ChannelCountOf(m); ++row) {
        rec.LoadRecord(k, row);
        rec.Clear();
        rec.used = false;
        rec.flags = 0x03;
        rec.twoToneCode = 1;
        rec.stationCode = 1;
        rec.signalFlags = IsLmrModel(m) ? 0x02 : 0;  // what the loader reads on LMR rows
        rec.attribute = row == 0 ? 0x07 : 0;
        rec.StoreRecord(k, row);
    }

    // Lists in their empty state.
    for (int row = 0; row <= 8; ++row) {
        rec.LoadRecord(kind::ToneTable, row);
        rec.rxTone = ToneSetting();
        rec.txTone = ToneSetting();
        rec.StoreRecord(0, row);
    }
    for (int row = 0; row <= 9; ++row) {
        rec.LoadRecord(kind::Dtmf, row);
        rec.SetName("");
        rec.StoreRecord(0, row);
        rec.LoadRecord(kind::ScanList, row);
        rec.SetName("");
        rec.StoreRecord(0, row);
    }
    for (int row = 0; row <= 8; ++row) {
        // 2-tone / 5-tone receive codes: no digits, blank names.
        std::memset(d + 0x01AC + 9 * row, 0xFF, 4);
        Spaces(image, 0x1800 + 32 * row, 32);
    }
    for (int row = 0; row <= 31; ++row) {
        std::memset(d + 0x0340 + 6 * row, 0xFF, 4);
        Spaces(image, 0x1600 + 16 * row, 16);
    }
    // User tones at 1000 Hz with a +-2 % decode window.
    for (int row = 0; row <= 14; ++row) {
        rec.LoadRecord(kind::UserTone, row);
        rec.encodeFrequency = 1000;
        rec.decodeLow[0] = 980;
        rec.decodeHigh[0] = 1021;
        rec.StoreRecord(0, row);
    }
    for (int row = 0; row <= 8; ++row) {
        d[0x18A + row] = 100;  // tone periods
        d[0x193 + row] = 10;   // no-tone timers
        d[0x19C + row] = 11;   // tone lengths, about 100 ms
    }

    if (!Is128Model(m)) {
        // MSK lists: no addresses, blank texts.
        for (int row = 0; row <= 31; ++row) {
            std::memset(d + 0x3400 + 6 * row, 0xFF, 4);
            Spaces(image, 0x34C0 + 16 * row, 16);
        }
        Spaces(image, 0x36C0, 23 * 16);
        Spaces(image, 0x3840, 23 * 16);
        Spaces(image, 0x39C0, 4 * 16);
        Spaces(image, 0x3A6C, 8 * 16);
        if (IsNurvModel(m)) {
            // An address plan a radio can work with: individual addresses
            // 0-2047 (own group 0 at 0), group addresses from 2048 on. With
            // the plan all zero every ID group, the killer and the base IDs
            // would lie outside it and the warning check would refuse to
            // write a fresh document.
            constexpr int kGroupStart = 2048;
            d[0x3A00] = kGroupStart >> 8;
            d[0x3A01] = kGroupStart & 0xFF;
            for (int g = 1; g < 8; ++g) {
                rec.LoadRecord(kind::MskIdGroup, FirstRow(kind::MskIdGroup) + g);
                rec.address = kGroupStart;
                rec.StoreRecord(0, FirstRow(kind::MskIdGroup) + g);
            }
        }
    } else {
        // Only the 8 KiB part is in the file of a 128-channel model.
        std::memset(d + 0x2000, 0, static_cast<size_t>(map::kMapSize - 0x2000));
    }
    return image;
}
