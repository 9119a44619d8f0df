#pragma once
// Growable byte buffer with cheap removal from the front: the receive queue,
// frame assembly buffer, echo queue and transmit buffer of the serial side.
#include <cstdint>
#include <memory>
#include <string_view>

class cmcBuff {
public:
    // Consumed front space beyond which the storage is compacted.
    static constexpr int kCompactThreshold = 4096;

    cmcBuff();
    cmcBuff(const cmcBuff& other);
    cmcBuff& operator=(const cmcBuff& other);
    cmcBuff(cmcBuff&& other) noexcept;
    cmcBuff& operator=(cmcBuff&& other) noexcept;
    ~cmcBuff() = default;

    // Releases the storage: empty, room for one byte.
    void Clear();
    // Sets the length to n, growing the storage to n plus a quarter of the
    // current length when needed (new space holds the fill byte, 0).
    // Growing within the capacity exposes whatever bytes lie there.
    // A negative n is a programming error (fatal stop).
    int Resize(int n);

    int Length() const { return length_; }
    bool Empty() const { return length_ == 0; }
    uint8_t* Data() { return storage_.get() + head_; }
    const uint8_t* Data() const { return storage_.get() + head_; }
    int Capacity() const { return capacity_; }

    // Byte i; i outside 0..Length()-1 ends the program ("Out of cmcBuff element !").
    uint8_t& At(int i);
    const uint8_t& At(int i) const;

    void Append(uint8_t byte);
    void AppendBytes(const void* bytes, int n);
    void AppendBuffer(const cmcBuff& other);
    void AppendRepeated(uint8_t value, int n);
    void AssignBytes(const void* bytes, int n);
    void Assign(const cmcBuff& other);
    void FillAll(uint8_t value);

    // The first byte (0-255) removed from the buffer, or -1 when empty.
    int PopFront();
    // Removes min(n, Length()) bytes from the front in constant time (same
    // compaction rule as PopFront). Returns the number removed.
    int DropFront(int n);
    // Moves the contents to the start of an exactly sized block.
    void Compact();

    // Every hexadecimal digit is a nibble, everything else is skipped; nibbles
    // pair high first, an odd last nibble lands in the high half.
    static cmcBuff FromHex(std::string_view text);

    // Contents equal.
    bool operator==(const cmcBuff& other) const;

private:
    void Reallocate(int size);
    void AfterFrontRemoval();

    std::unique_ptr<uint8_t[]> storage_;
    int allocSize_ = 0;
    int head_ = 0;       // offset of the first content byte in storage_
    int length_ = 0;
    int capacity_ = 0;   // bytes from head_ to the end of storage_
    uint8_t fillByte_ = 0;
};
