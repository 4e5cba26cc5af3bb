#include "platform/memory/HeapTuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;
// Below kLargestHeapBlock, so each comes from the heap.
constexpr std::size_t kReserveBlock = std::size_t{16} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

}  // namespace

bool ReserveHugePageHeap(std::size_t bytes, std::size_t blockBytes) {
    std::vector<void*> blocks;
    for (std::size_t taken = 0; taken < bytes; taken += blockBytes) {
        void* block = std::malloc(blockBytes);
        if (block == nullptr) {
            break;
        }
        blocks.push_back(block);
    }
    if (blocks.empty()) {
        return false;
    }
    // malloc takes consecutive heap blocks from the top of a contiguous
    // heap, so the last one ends just below the break.
    const uintptr_t first = Address(blocks.front());
    const uintptr_t end = Address(blocks.back()) + blockBytes;
    const uintptr_t breakAddress = Address(sbrk(0));
    for (void* block : blocks) {
        std::free(block);
    }
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const bool fromBreak = first < end && end <= breakAddress && breakAddress - end < kHugePage;
    return fromBreak && start < breakAddress &&
           madvise(reinterpret_cast<void*>(start), breakAddress - start, MADV_HUGEPAGE) == 0;
}

void KeepHeapBetweenOpens() {
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' allocator ignores all of this and would only pay
        // for the blocks' bookkeeping.
        ReserveHugePageHeap(kHugePageHeapBytes, kReserveBlock);
#endif
        return true;
    }();
    (void)kept;
}
