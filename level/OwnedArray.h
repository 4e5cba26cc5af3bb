// Heap arrays owned by the level record.
//
// A damaged level can declare arrays of gigabytes. They are taken with
// calloc, which the OS zero-fills lazily, so memory that no read fills is
// never touched and always reads as zeros, never as leftover heap. A block
// that is overwritten at once (an inflated chunk) may skip the zeroing up to
// a size the heap would have zeroed anyway, and zeroes what was not written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// An untyped owned block of bytes. Empty-but-allocated and absent are
// different states: Allocate(0) gives a non-null block of 0 bytes. A block
// may be shared (Share) with holders that outlive the array's hold on it
// (device textures reading tiles in place): it is freed when the last of
// them lets go.
class OwnedBytes {
public:
    OwnedBytes() = default;
    OwnedBytes(OwnedBytes&&) noexcept = default;
    OwnedBytes& operator=(OwnedBytes&&) noexcept = default;
    OwnedBytes(const OwnedBytes&) = delete;
    OwnedBytes& operator=(const OwnedBytes&) = delete;

    // Replaces the block (releasing the old one) with byteCount zero bytes.
    // Throws std::bad_alloc when the memory cannot be had.
    void Allocate(std::size_t byteCount) {
        void* block = std::calloc(byteCount == 0 ? 1 : byteCount, 1);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        // Should its bookkeeping not be had, the holder frees the block and throws.
        storage_.reset(static_cast<uint8_t*>(block), FreeDeleter{});
        byteCount_ = byteCount;
        unzeroed_ = false;
    }

    // Largest block AllocateForOverwrite takes without zeroing it; a block
    // this small comes from the heap, where zeroing would touch it all.
    static constexpr std::size_t kLargestUnzeroedBlock = std::size_t{32} << 20;

    // Like Allocate, for a caller that writes the block's leading bytes and
    // then calls ZeroFrom for the rest: up to kLargestUnzeroedBlock bytes the
    // block is not zeroed first, so those bytes are touched once; a larger
    // one is taken as Allocate takes it.
    void AllocateForOverwrite(std::size_t byteCount) {
        if (byteCount > kLargestUnzeroedBlock) {
            Allocate(byteCount);
            return;
        }
        void* block = std::malloc(byteCount == 0 ? 1 : byteCount);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        storage_.reset(static_cast<uint8_t*>(block), FreeDeleter{});
        byteCount_ = byteCount;
        unzeroed_ = true;
    }
    // Zeroes the block from offset on when it was taken without zeroing.
    void ZeroFrom(std::size_t offset) {
        if (unzeroed_ && offset < byteCount_) {
            std::memset(bytes() + offset, 0, byteCount_ - offset);
        }
        unzeroed_ = false;
    }

    // Like Allocate, for count elements of elementSize bytes; throws
    // std::bad_alloc when the product does not fit the address range.
    void AllocateElements(std::size_t count, std::size_t elementSize) {
        if (elementSize != 0 && count > SIZE_MAX / elementSize) {
            throw std::bad_alloc();
        }
        Allocate(count * elementSize);
    }

    void Release() {
        storage_.reset();
        byteCount_ = 0;
        unzeroed_ = false;
    }

    // The bytes from first (a byte of the block) on, held so that the whole
    // block stays alive however this array changes; null with no block.
    std::shared_ptr<const uint8_t[]> Share(const uint8_t* first) const {
        return storage_ ? std::shared_ptr<const uint8_t[]>(storage_, first) : nullptr;
    }

    uint8_t* bytes() const { return storage_.get(); }
    std::size_t byteCount() const { return byteCount_; }
    bool allocated() const { return storage_ != nullptr; }
    explicit operator bool() const { return allocated(); }

private:
    struct FreeDeleter {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::shared_ptr<uint8_t> storage_;
    std::size_t byteCount_ = 0;
    bool unzeroed_ = false;  // taken by AllocateForOverwrite, ZeroFrom not yet called
};

// An owned array of plain records (copied byte for byte from a file).
// Its element count is the block's byte count divided by the record size.
template <typename T>
class OwnedArray : public OwnedBytes {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "OwnedArray holds plain records only");

public:
    T* get() const { return reinterpret_cast<T*>(bytes()); }
    std::size_t size() const { return byteCount() / sizeof(T); }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t index) const { return get()[index]; }
    T* begin() const { return get(); }
    T* end() const { return get() + size(); }
};
