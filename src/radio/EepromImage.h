#pragma once
// The radio's EEPROM held in memory: a bounds-checked byte array.
#include <cstdint>
#include <vector>

class EepromImage {
public:
    EepromImage() = default;

    // Reallocates when n differs, and always clears all bytes to 0.
    void Resize(int n);
    int Size() const { return static_cast<int>(data_.size()); }
    void Fill(uint8_t value);
    bool IsValidAddress(int a) const { return a >= 0 && a < Size(); }

    // An address outside the image is a programming error: fatal stop.
    void SetByte(int a, uint8_t v);
    uint8_t GetByte(int a) const;

    // Silently ignored unless a is valid, n > 0 and a + n <= size.
    void WriteBlock(int a, const uint8_t* bytes, int n);
    void ReadBlock(int a, uint8_t* out, int n) const;

    void Assign(const EepromImage& other) { data_ = other.data_; }
    bool Equals(const EepromImage& other) const { return data_ == other.data_; }
    bool Differs(const EepromImage& other) const { return !Equals(other); }

    // Direct access for code that works at fixed map addresses; the image
    // of a radio map always has kMapSize bytes.
    uint8_t* Data() { return data_.empty() ? nullptr : data_.data(); }
    const uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }

private:
    std::vector<uint8_t> data_;
};

// Packed-nibble and BCD helpers on raw byte buffers.
int GetNibble(const uint8_t* buffer, int i);
void SetNibble(uint8_t* buffer, int i, int v);
int BcdToInt(const uint8_t* bytes, int n);
void IntToBcd(uint8_t* bytes, int n, int value);
