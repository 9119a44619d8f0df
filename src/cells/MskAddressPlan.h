#pragma once
// The MSK address plan: which addresses are individual, group and killer
// addresses, and the range each ID group and call-list entry may use, all
// following from the own-group start address g (image 0x3A00/01 BE).
#include <cstdint>

class EepromImage;

struct AddressSpan {
    int first = 0;
    int last = -1;  // empty when last < first
    bool Contains(int a) const { return a >= first && a <= last; }
};

class MskAddressPlan {
public:
    static constexpr int kMaxAddress = 4095;
    static constexpr int kIdGroups = 8;
    static constexpr int kCallListEntries = 32;

    explicit MskAddressPlan(EepromImage& image);

    int GroupStart() const { return groupStart_; }
    // Stores g (limited to 0-4095) into the image and recomputes the ranges.
    void SetGroupStart(int g);

    AddressSpan Individual() const { return {0, groupStart_ - 1}; }
    AddressSpan Group() const { return {groupStart_, kMaxAddress}; }
    AddressSpan Killer() const { return {0, groupStart_ - 1}; }
    // ID group 0: 0..g-1; groups 1-7: g..4095; out-of-range n: empty.
    AddressSpan IdGroup(int n) const;
    // Every call-list entry: 0..4095; out-of-range n: empty.
    AddressSpan CallListEntry(int n) const;

private:
    EepromImage& image_;
    int groupStart_ = 0;
};
