/*
 * Turns a loaded level into what the viewer draws: the mesh list parsed from the level's mesh
 * bytes, then texture pages of one depth, then one buffer per mesh. PrepareLevel runs these steps
 * in that order, reporting each and letting beforePages stop before the pages; OpenLevel first
 * reads the file and then calls PrepareLevel without progress.
 */
#include "geometry/OpenLevel.h"

#include <algorithm>

#include "geometry/BuildBuffers.h"
#include "level/trLevel.h"
#include "platform/memory/HeapTuning.h"

namespace {

// A step done in one go.
void ReportWhole(const StepProgress& progress) {
    if (progress) {
        progress(1, 1);
    }
}

}  // namespace

std::unique_ptr<Lista_Mesh> ParseSuppliedMeshes(const trLevel& level) {
    // The smaller of the declared byte count and the bytes actually held, so parsing never reads
    // past the stored mesh data.
    const uint32_t byteCount =
        static_cast<uint32_t>(std::min<std::size_t>(level.meshDataBytes, level.meshData.byteCount()));
    Lista_Mesh* parsed = nullptr;
    ParseMeshes(level.meshData.bytes(), byteCount, parsed);
    // The list ParseMeshes made is adopted here; it stays null when the parse left it null.
    return std::unique_ptr<Lista_Mesh>(parsed);
}

OpenedLevel PrepareLevel(const trLevel& level, dxDevice8* device, PageDepth depth, const PrepareProgress& progress) {
    OpenedLevel opened;
    opened.meshList = ParseSuppliedMeshes(level);
    ReportWhole(progress.meshList);
    if (progress.beforePages && !progress.beforePages(opened.meshList.get())) {
        return opened;
    }
    // Pages are made even on a null device; CreatePages then fails and leaves every page null.
    opened.textures = std::make_unique<trTextura>(&level);
    if (depth == PageDepth::Bits16) {
        opened.textures->CreatePages16(device);
    } else {
        opened.textures->CreatePages32(device);
    }
    ReportWhole(progress.pages);
    // Buffers need a mesh list; without one the pages are still returned.
    if (opened.meshList) {
        BuildBuffers(*opened.meshList, device, opened.textures.get(), level, progress.buffers);
    }
    return opened;
}

std::optional<OpenedLevel> OpenLevel(const char* path, trLevel& level, dxDevice8* device, PageDepth depth) {
    KeepHeapBetweenOpens();
    if (LoadLevelFile(path, &level) == 0) {
        return std::nullopt;
    }
    return PrepareLevel(level, device, depth);
}
