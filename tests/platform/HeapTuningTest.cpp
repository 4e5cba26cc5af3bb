// The heap an open takes its memory from: grown ahead and marked for huge
// pages, so that the open's first touches fault once per 2 MiB.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/memory/HeapTuning.h"

namespace {

// Whether the mapping holding address carries the "hg" (huge pages asked
// for) flag in /proc/self/smaps.
bool MarkedForHugePages(const void* address) {
    const auto target = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= target && target < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.find(" hg") != std::string::npos;
        }
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizersAllocate = true;
#else
constexpr bool kSanitizersAllocate = false;
#endif

TEST(HeapTuning, BlocksTakenAfterThePreparationLieInHugePageMemory) {
    if (kSanitizersAllocate) {
        GTEST_SKIP() << "the sanitizers' allocator maps its own memory";
    }
    KeepHeapBetweenOpens();
    // A block like a texture-tile chunk: below the 32 MiB limit, from the heap.
    void* block = std::malloc(std::size_t{8} << 20);
    ASSERT_NE(block, nullptr);
    const void* middle = static_cast<const char*>(block) + (std::size_t{4} << 20);
    EXPECT_TRUE(MarkedForHugePages(middle));
    std::free(block);
}

TEST(HeapTuning, ReservingFromMemoryThatIsNotTheHeapIsRefused) {
    // Blocks above the heap limit are mapped on their own, never from the
    // program break: nothing may be marked then.
    EXPECT_FALSE(ReserveHugePageHeap(std::size_t{128} << 20, std::size_t{64} << 20));
}

}  // namespace
