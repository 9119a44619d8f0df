/*
 * Caches the own-group start g from big-endian image bytes 0x3A00/0x3A01. SetGroupStart writes
 * those bytes and the cache together, so the two stay equal, and every span follows from the
 * cached g.
 */
#include "cells/MskAddressPlan.h"

#include "radio/EepromImage.h"

namespace {
constexpr int kGroupStartAddress = 0x3A00;
}

MskAddressPlan::MskAddressPlan(EepromImage& image) : image_(image) {
    // For example, bytes 0x12 0x34 give 4660, which is held as 4095.
    const int g = (image_.GetByte(kGroupStartAddress) << 8) | image_.GetByte(kGroupStartAddress + 1);
    // A damaged image may hold more than 12 bits; the plan works on 0-4095.
    groupStart_ = g > kMaxAddress ? kMaxAddress : g;
}

void MskAddressPlan::SetGroupStart(int g) {
    if (g < 0) g = 0;
    if (g > kMaxAddress) g = kMaxAddress;
    image_.SetByte(kGroupStartAddress, static_cast<uint8_t>(g >> 8));
    image_.SetByte(kGroupStartAddress + 1, static_cast<uint8_t>(g & 0xFF));
    groupStart_ = g;
}

AddressSpan MskAddressPlan::IdGroup(int n) const {
    if (n == 0) return Individual();
    // Groups 1 to 7 share the group span.
    if (n > 0 && n < kIdGroups) return Group();
    return {};
}

AddressSpan MskAddressPlan::CallListEntry(int n) const {
    if (n >= 0 && n < kCallListEntries) return {0, kMaxAddress};
    return {};
}
