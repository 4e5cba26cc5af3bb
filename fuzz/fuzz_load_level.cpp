// libFuzzer target: any bytes, written to a file, go down the whole open
// path of the viewer: load, mesh list, texture pages and uploaded buffers on
// the software Direct3D, then one frame of the first mesh. A damaged file may
// only end in a result or std::bad_alloc.
//
// The custom mutator works beneath the zlib streams (see ContainerMutator.h)
// so that mutations reach the level-data walk instead of failing the stream
// check; inputs that are not containers get libFuzzer's own mutations.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "fuzz/ContainerMutator.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "level/trLevel.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"

// Damaged files may ask for more memory than the machine has; that must be
// reported as std::bad_alloc, not end the process. Allocations above 24 MiB
// are refused here: the sanitizer poisons and unpoisons the shadow of every
// large block, about a millisecond per 10 MiB even when the block is never
// touched, which slowed fuzzing to a crawl (with a 1 GiB limit, most of the
// time went there). Real levels inflate to less; the unit tests load files
// declaring gigabytes with those arrays really allocated. (libFuzzer itself
// makes one block of 21 MiB at start-up, hence not lower.)
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=24";
}

namespace {

// One scratch file per fuzzing process, removed when the process ends.
struct ScratchFile {
    std::string path = "/tmp/fuzz_load_level-" + std::to_string(getpid()) + ".tr4";
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& InputPath() {
    static const ScratchFile scratch;
    return scratch.path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// A small software device made once for the whole run, as the viewer makes
// its one device at start-up.
OffscreenViewer& TheViewer() {
    static OffscreenViewer viewer(64, 64);
    return viewer;
}

// The version bytes are never examined, so the first one picks the page
// depth: both page sets get exercised.
PageDepth DepthFor(const uint8_t* data, size_t size) {
    return size > 0 && (data[0] & 1) != 0 ? PageDepth::Bits16 : PageDepth::Bits32;
}

void DrawFirstMesh(const OpenedLevel& opened, dxDevice8& device) {
    trMesh* mesh = nullptr;
    if (!opened.meshList || opened.meshList->GetMesh(0, mesh) != 1) return;
    float spinAngle = 0.0f;
    AimViewerCamera(device, mesh->centre);
    RunViewerFrame(device, spinAngle, mesh, opened.meshList->GetBuffer(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size)) return 0;
    OffscreenViewer& viewer = TheViewer();
    try {
        trLevel level{};
        const std::optional<OpenedLevel> opened =
            OpenLevel(InputPath().c_str(), level, viewer.device.get(), DepthFor(data, size));
        if (opened) DrawFirstMesh(*opened, *viewer.device);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    const size_t mutated = MutateContainer(data, size, maxSize, seed, LLVMFuzzerMutate);
    return mutated != 0 ? mutated : LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t firstSize, const uint8_t* second,
                                            size_t secondSize, uint8_t* out, size_t maxOutSize, unsigned int seed) {
    return CrossOverContainers(first, firstSize, second, secondSize, out, maxOutSize, seed);
}
