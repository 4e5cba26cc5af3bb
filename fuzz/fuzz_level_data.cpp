// libFuzzer target: the bytes are an inflated level-data block. They go
// straight to the walk, the mesh list and the buffers uploaded to the
// software Direct3D, with the faces taking their pages from a page set; no
// file, no zlib, no frame, so an input takes well under a millisecond even
// under AddressSanitizer.
//
// The pages come from the tile chunks, not from the block, so both page
// sets are made once: two tiles declared, one held, so a face finds page 0,
// a null page 1, or no page at all. The block's four reserved bytes are
// stored by the walk and examined by nothing else, so reserved[0] bit 0
// picks the depth.
#include <cstdint>
#include <memory>
#include <new>

#include "fuzz/LevelDataBlock.h"
#include "geometry/BuildBuffers.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "geometry/trTextura.h"
#include "level/trLevel.h"

// Allocations above 24 MiB are refused (std::bad_alloc). The sanitizer
// poisons and unpoisons the shadow of every large block, which costs about a
// millisecond per 10 MiB even when the block is never touched; an array that
// large can never be filled from a block of fuzzer size anyway. (libFuzzer
// itself makes one block of 21 MiB at start-up, hence not lower.)
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=24";
}

namespace {

constexpr uint32_t kTilesHeld = 1;
constexpr uint32_t kTilesDeclared = 2;

OffscreenViewer& TheViewer() {
    static OffscreenViewer viewer(64, 64);
    return viewer;
}

// The tile chunks as the container reader leaves them: one zero-filled tile
// in each depth, the 32-bit size (which counts the pages) claiming two.
trLevel MakeTileLevel() {
    trLevel level{};
    level.textiles32.Allocate(kTilesHeld * trTextura::kPageBytes32);
    level.textiles16.Allocate(kTilesHeld * trTextura::kPageBytes16);
    level.textiles32Size = kTilesDeclared * trTextura::kPageBytes32;
    level.textiles16Size = kTilesHeld * trTextura::kPageBytes16;
    return level;
}

struct PageSets {
    trLevel tiles = MakeTileLevel();
    trTextura pages32{&tiles};
    trTextura pages16{&tiles};

    explicit PageSets(dxDevice8* device) {
        pages32.CreatePages32(device);
        pages16.CreatePages16(device);
    }
};

PageSets& ThePages() {
    static PageSets pages(TheViewer().device.get());
    return pages;
}

void OpenBlock(const uint8_t* data, size_t size) {
    trLevel level{};
    SetLevelData(level, data, size);
    ParseLevelData(&level);
    PageSets& pages = ThePages();
    trTextura& textures = (level.reserved[0] & 1) != 0 ? pages.pages16 : pages.pages32;
    std::unique_ptr<Lista_Mesh> meshes = ParseSuppliedMeshes(level);
    if (meshes) BuildBuffers(*meshes, TheViewer().device.get(), &textures, level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX || !RoomCountNearlyFits(data, size)) return -1;  // -1: not kept in the corpus
    try {
        OpenBlock(data, size);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
