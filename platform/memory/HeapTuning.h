// Heap tuning: how the process takes memory for opening levels.
//
// Most of an open's time can go to first touches of fresh memory: each 4 KiB
// page costs a fault of about 10 us on these machines, a 2 MiB huge page
// hardly more than one. So the heap is prepared once per process, before the
// first open:
// - freed heap memory is kept in the process instead of being given back,
//   and blocks up to 32 MiB (texture tiles, pages) come from the heap instead
//   of fresh mappings, so each open reuses the pages of the one before;
// - the heap is grown ahead by kHugePageHeapBytes, untouched, and the kernel
//   asked to back that range with transparent huge pages.
// The thread that helps fill the mesh list keeps an arena of its own: with
// one arena for both, the two threads would queue for its lock at every
// polygon.
// Larger blocks (arrays a damaged file may declare) are still mapped lazily
// and given back on release.
#pragma once

#include <cstddef>

// Address space the heap is grown by ahead of the first open; only what an
// open touches becomes resident.
inline constexpr std::size_t kHugePageHeapBytes = std::size_t{256} << 20;

// Prepares the heap as above, once per process (later calls do nothing).
// OpenLevel (geometry/OpenLevel.h) calls it; so does the window before it
// loads a level.
void KeepHeapBetweenOpens();

// Grows the heap by about `bytes` in blocks of `blockBytes` without touching
// them and marks the grown range for huge pages. Returns whether it did:
// only when the blocks came from the program break (not under an allocator
// that maps memory of its own, as the sanitizers' do).
bool ReserveHugePageHeap(std::size_t bytes, std::size_t blockBytes);
