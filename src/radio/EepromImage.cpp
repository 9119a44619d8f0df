/*
 * Keeps the image in a byte vector. The single-byte accessors stop the program on a bad address,
 * while the block copies skip any range that does not fit. Free helpers handle packed nibbles and
 * two-digit-per-byte BCD.
 */
#include "radio/EepromImage.h"

#include "base/FatalStop.h"

#include <algorithm>
#include <cstring>

void EepromImage::Resize(int n) {
    if (n != Size()) {
        data_.clear();
        data_.shrink_to_fit();
    }
    if (n > 0) data_.assign(static_cast<size_t>(n), 0);
}

void EepromImage::Fill(uint8_t value) { std::fill(data_.begin(), data_.end(), value); }

void EepromImage::SetByte(int a, uint8_t v) {
    if (!IsValidAddress(a)) FatalStop("Out of EEPROM image address (SetByte).");
    data_[static_cast<size_t>(a)] = v;
}

uint8_t EepromImage::GetByte(int a) const {
    if (!IsValidAddress(a)) FatalStop("Out of EEPROM image address (GetByte).");
    return data_[static_cast<size_t>(a)];
}

void EepromImage::WriteBlock(int a, const uint8_t* bytes, int n) {
    // A range that runs past the end is skipped whole, not truncated.
    if (!IsValidAddress(a) || n <= 0 || static_cast<long>(a) + n > Size()) return;
    std::memcpy(data_.data() + a, bytes, static_cast<size_t>(n));
}

void EepromImage::ReadBlock(int a, uint8_t* out, int n) const {
    if (!IsValidAddress(a) || n <= 0 || static_cast<long>(a) + n > Size()) return;
    std::memcpy(out, data_.data() + a, static_cast<size_t>(n));
}

int GetNibble(const uint8_t* buffer, int i) {
    uint8_t b = buffer[i / 2];
    // Even indexes take the high nibble: i = 3 reads the low nibble of byte 1.
    return (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
}

void SetNibble(uint8_t* buffer, int i, int v) {
    uint8_t& b = buffer[i / 2];
    if (i % 2 == 0)
        b = static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
    else
        b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
}

int BcdToInt(const uint8_t* bytes, int n) {
    int value = 0;
    // Big-endian, two digits per byte: {0x12, 0x34} with n = 2 gives 1234.
    for (int i = 0; i < n; ++i) value = value * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F);
    return value;
}

void IntToBcd(uint8_t* bytes, int n, int value) {
    std::memset(bytes, 0, static_cast<size_t>(std::max(n, 0)));
    // Fills from the last byte: 1234 in 3 bytes gives {0x00, 0x12, 0x34}, and digits that do not
    // fit are dropped.
    for (int i = n - 1; i >= 0 && value != 0; --i) {
        int two = value % 100;
        bytes[i] = static_cast<uint8_t>(((two / 10) << 4) | (two % 10));
        value /= 100;
    }
}
