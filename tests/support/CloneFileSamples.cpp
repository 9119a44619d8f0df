/*
 * MakeModelImage fills a full-size image from a Mersenne Twister, so the same seed always yields
 * the same bytes, then writes the header bytes, the model bits and one or two signatures over
 * them. CloneFileText writes the header line and the comment line, then one line per 16 bytes over
 * each range of an image.
 */
#include "support/CloneFileSamples.h"

#include <cstdio>
#include <cstring>
#include <random>

EepromImage MakeModelImage(ModelType m, uint32_t seed) {
    EepromImage image;
    image.Resize(map::kMapSize);
    std::mt19937 rng(seed);
    // Only the low byte of each 32-bit draw is kept.
    for (int a = 0; a < image.Size(); ++a) image.Data()[a] = static_cast<uint8_t>(rng());
    image.SetByte(0, 0x21);
    image.SetByte(1, 0x40);
    image.SetByte(2, 0x02);
    SetModelBits(image, m);
    std::memcpy(image.Data() + map::kAddrSignature1, map::kSignature, 8);
    // 128 models carry just the first signature.
    if (!Is128Model(m)) std::memcpy(image.Data() + map::kAddrSignature2, map::kSignature, 8);
    return image;
}

std::string CloneFileText(const EepromImage& image, AddressRangeList ranges, const std::string& comment,
                          const std::string& header, const std::string& eol) {
    std::string text = header + eol + "#" + comment + eol;
    char buf[8];
    // The range list ends at the first entry whose last address is below its first.
    for (AddressRangeList r = ranges; r->last >= r->first; ++r) {
        for (int a = r->first; a <= r->last; a += 16) {
            // A line begins with the four-digit hex address and "10", the byte count 16 in hex:
            // address 0x01A0 gives "01A010", followed by 32 hex digits of data.
            std::snprintf(buf, sizeof buf, "%04X10", a);
            text += buf;
            for (int i = 0; i < 16; ++i) {
                std::snprintf(buf, sizeof buf, "%02X", image.GetByte(a + i));
                text += buf;
            }
            text += eol;
        }
    }
    return text;
}
