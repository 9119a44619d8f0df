/*
 * A growable byte buffer over one heap block: the bytes live at storage_[head_ .. head_+length_),
 * capacity_ is the room from head_ to the block's end, and allocSize_ is the whole block. Growth
 * goes through Resize, which reallocates with slack. Removal from the front only advances head_
 * and compacts once head_ passes kCompactThreshold. Bad indices and negative sizes stop the
 * program through FatalStop instead of returning an error.
 */
#include "comm/cmcBuff.h"

#include "base/FatalStop.h"

#include <algorithm>
#include <cstring>

namespace {
// Every bounds or size violation ends here; the function is declared not to return.
[[noreturn]] void OutOfElement() { FatalStop("Out of cmcBuff element !"); }

// Accepts both letter cases; -1 for anything else.
int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Starts from Clear, so even an empty buffer owns a one-byte block.
cmcBuff::cmcBuff() { Clear(); }

cmcBuff::cmcBuff(const cmcBuff& other) : cmcBuff() { Assign(other); }

cmcBuff& cmcBuff::operator=(const cmcBuff& other) {
    if (this != &other) Assign(other);
    return *this;
}

cmcBuff::cmcBuff(cmcBuff&& other) noexcept
    : storage_(std::move(other.storage_)),
      allocSize_(other.allocSize_),
      head_(other.head_),
      length_(other.length_),
      capacity_(other.capacity_),
      fillByte_(other.fillByte_) {
    // Leave the source a valid empty buffer without allocating in a noexcept move.
    other.allocSize_ = other.head_ = other.length_ = other.capacity_ = 0;
}

cmcBuff& cmcBuff::operator=(cmcBuff&& other) noexcept {
    if (this != &other) {
        storage_ = std::move(other.storage_);
        allocSize_ = other.allocSize_;
        head_ = other.head_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        fillByte_ = other.fillByte_;
        other.allocSize_ = other.head_ = other.length_ = other.capacity_ = 0;
    }
    return *this;
}

// Also resets fillByte_ to 0.
void cmcBuff::Clear() {
    storage_.reset(new uint8_t[1]);
    storage_[0] = 0;
    allocSize_ = 1;
    head_ = 0;
    length_ = 0;
    capacity_ = 1;
    fillByte_ = 0;
}

// Copies at most size live bytes from head_ into a new block of at least one byte and fills the
// rest with fillByte_. head_ goes back to 0, so capacity_ becomes the whole block.
void cmcBuff::Reallocate(int size) {
    size = std::max(size, 1);
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(size)]);
    const int keep = std::min(length_, size);
    if (keep > 0) std::memcpy(block.get(), storage_.get() + head_, static_cast<size_t>(keep));
    std::memset(block.get() + keep, fillByte_, static_cast<size_t>(size - keep));
    storage_ = std::move(block);
    allocSize_ = size;
    head_ = 0;
    capacity_ = size;
}

// Within capacity_ only length_ changes, and bytes uncovered by growing keep whatever the block
// held. Past it the block is replaced: at length 100, Resize(101) allocates 101 + 25 = 126 bytes.
int cmcBuff::Resize(int n) {
    if (n < 0) OutOfElement();
    if (capacity_ < n) {
        // Room for a quarter of the current contents in advance, so appending
        // byte by byte stays cheap.
        const long long grown = static_cast<long long>(n) + length_ / 4;
        // The slack is capped at the largest int.
        Reallocate(static_cast<int>(std::min<long long>(grown, 0x7FFFFFFF)));
    }
    length_ = n;
    return length_;
}

uint8_t& cmcBuff::At(int i) {
    if (i < 0 || i >= length_) OutOfElement();
    return storage_[static_cast<size_t>(head_ + i)];
}

const uint8_t& cmcBuff::At(int i) const {
    if (i < 0 || i >= length_) OutOfElement();
    return storage_[static_cast<size_t>(head_ + i)];
}

void cmcBuff::Append(uint8_t byte) {
    Resize(length_ + 1);
    Data()[length_ - 1] = byte;
}

void cmcBuff::AppendBytes(const void* bytes, int n) {
    if (n < 0) OutOfElement();
    if (n == 0) return;
    // The source may lie inside this buffer's own storage, which Resize can free.
    if (bytes >= static_cast<const void*>(storage_.get()) &&
        bytes < static_cast<const void*>(storage_.get() + allocSize_)) {
        // The aliased case copies into a temporary first and then appends from that copy.
        cmcBuff copy;
        copy.AssignBytes(bytes, n);
        AppendBytes(copy.Data(), n);
        return;
    }
    const int old = length_;
    Resize(length_ + n);
    std::memcpy(Data() + old, bytes, static_cast<size_t>(n));
}

void cmcBuff::AppendBuffer(const cmcBuff& other) { AppendBytes(other.Data(), other.Length()); }

void cmcBuff::AppendRepeated(uint8_t value, int n) {
    if (n < 0) OutOfElement();
    // A moved-from buffer has no storage: nothing may be passed to memset then.
    if (n == 0) return;
    const int old = length_;
    Resize(length_ + n);
    std::memset(Data() + old, value, static_cast<size_t>(n));
}

void cmcBuff::AssignBytes(const void* bytes, int n) {
    if (n < 0) OutOfElement();
    // A source inside storage_ may overlap the destination, so memmove is used, and the whole
    // block becomes usable again from offset 0.
    if (n > 0 && bytes >= static_cast<const void*>(storage_.get()) &&
        bytes < static_cast<const void*>(storage_.get() + allocSize_)) {
        // Assigning part of itself: move the bytes down, no reallocation needed.
        std::memmove(storage_.get(), bytes, static_cast<size_t>(n));
        capacity_ = allocSize_;
        head_ = 0;
        length_ = n;
        return;
    }
    Resize(n);
    if (n > 0) std::memcpy(Data(), bytes, static_cast<size_t>(n));
}

void cmcBuff::Assign(const cmcBuff& other) {
    if (this == &other) return;
    AssignBytes(other.Data(), other.Length());
}

void cmcBuff::FillAll(uint8_t value) {
    if (length_ > 0) std::memset(Data(), value, static_cast<size_t>(length_));
}

// Removing from the front copies nothing until head_ passes the threshold; then the live bytes
// move to a block sized to length_.
void cmcBuff::AfterFrontRemoval() {
    if (head_ > kCompactThreshold) Compact();
}

// Returns the byte as 0..255, or -1 when the buffer is empty.
int cmcBuff::PopFront() {
    if (length_ <= 0) return -1;
    const int byte = Data()[0];
    ++head_;
    --capacity_;
    --length_;
    AfterFrontRemoval();
    return byte;
}

// n is clamped to the length; returns how many bytes were dropped, 0 when n <= 0.
int cmcBuff::DropFront(int n) {
    if (n <= 0) return 0;
    n = std::min(n, length_);
    head_ += n;
    capacity_ -= n;
    length_ -= n;
    AfterFrontRemoval();
    return n;
}

void cmcBuff::Compact() { Reallocate(length_); }

// Skips every non-hex character and pairs the rest: "1 2-a" gives 0x12, and the lone 'a' then
// becomes 0xA0.
cmcBuff cmcBuff::FromHex(std::string_view text) {
    cmcBuff out;
    int pending = -1;
    for (char c : text) {
        const int nibble = HexNibble(c);
        if (nibble < 0) continue;
        if (pending < 0) {
            pending = nibble;
        } else {
            out.Append(static_cast<uint8_t>(pending << 4 | nibble));
            pending = -1;
        }
    }
    if (pending >= 0) out.Append(static_cast<uint8_t>(pending << 4));
    return out;
}

// Compares only the live bytes; memcmp is skipped at length 0, so empty buffers compare equal
// without touching storage.
bool cmcBuff::operator==(const cmcBuff& other) const {
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(Data(), other.Data(), static_cast<size_t>(length_)) == 0);
}
