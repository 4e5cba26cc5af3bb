// libFuzzer target: the bytes are an inflated level-data block, read as the
// level's objects. The walk stores the moveables, static meshes, mesh-tree
// words, animation records and frame words; the object library is made from
// them, and every moveable is posed and assembled from the mesh list in a
// few frames of each of its animations (the first, the second, the last and
// one past it), which reads every tree node, frame and rotation the viewer,
// the tool and the export would. The scene of the level is built from the
// same library: rooms, statics and items placed, every index they hold
// checked. Damaged trees, offsets, counts and indices must read nothing
// outside the arrays.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "fuzz/LevelDataBlock.h"
#include "geometry/OpenLevel.h"
#include "level/LevelObjects.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "model/ObjectView.h"
#include "model/Pose.h"
#include "model/Skeleton.h"
#include "scene/LevelScene.h"

// As fuzz_level_data: allocations above 24 MiB are refused (std::bad_alloc).
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=24";
}

namespace {

// Animations posed per moveable: the first few and the last. A damaged
// record may give a moveable thousands; the paths are the same for all.
constexpr uint32_t kFirstAnimationsPosed = 4;
// Work of the poses per input in all, one unit per pose and per part posed
// (a pose costs microseconds a part under the sanitizers), so that a block
// of moveables that each claim 65,535 parts, or of a declared million empty
// ones, stays fast. The library itself still reads every part of every
// moveable; a moveable of more parts than this is read but not posed.
constexpr uint64_t kPoseWorkPerInput = 1 << 14;

uint64_t PoseWork(const MoveableModel& model) { return model.meshes.size() + 1; }

std::vector<uint32_t> AnimationsPosed(uint32_t count) {
    std::vector<uint32_t> animations;
    for (uint32_t a = 0; a < std::min(count, kFirstAnimationsPosed); ++a) animations.push_back(a);
    if (count > kFirstAnimationsPosed) animations.push_back(count - 1);
    animations.push_back(count);  // none such: the unrotated tree
    return animations;
}

std::vector<uint32_t> FramesPosed(uint32_t count) {
    std::vector<uint32_t> frames = {0, 1};
    if (count > 2) frames.push_back(count - 1);
    frames.push_back(count);  // none such
    return frames;
}

// Poses the model in one frame; false once the input's work is spent.
bool Pose(const ObjectLibrary& library, const MoveableModel& model, const Lista_Mesh* meshes, uint32_t animation,
          uint32_t frame, uint64_t& workLeft) {
    if (PoseWork(model) > workLeft) return false;
    workLeft -= PoseWork(model);
    const std::vector<Matrix4> parts = PoseModel(library, model, animation, frame);
    const std::optional<Bounds3d> bounds = PosedBounds(model, parts, meshes);
    if (bounds) FrameObject(*bounds, 64, 64, 1.0f);
    return true;
}

void PoseMoveable(const ObjectLibrary& library, const MoveableModel& model, const Lista_Mesh* meshes,
                  uint64_t& workLeft) {
    if (PoseWork(model) > workLeft) return;
    PartParents(model);
    for (const uint32_t animation : AnimationsPosed(model.animationCount)) {
        library.Animation(model.firstAnimation + animation);
        for (const uint32_t frame : FramesPosed(ModelFrameCount(library, model, animation))) {
            if (!Pose(library, model, meshes, animation, frame, workLeft)) return;
        }
    }
}

// The scene, and each placed item's parts as a view would draw them, the
// parts counted against the input's work like the poses above.
void PlaceScene(const trLevel& level, const ObjectLibrary& library, uint64_t& workLeft) {
    const LevelScene scene = BuildLevelScene(level, library);
    for (const SceneItem& item : scene.items) {
        const std::size_t parts = scene.posedMoveables[item.posed].parts.size();
        if (parts + 1 > workLeft) return;
        workLeft -= parts + 1;
        for (std::size_t part = 0; part < parts; ++part) ItemPartMatrix(scene, item, part);
    }
    for (const SceneStatic& placed : scene.statics) PlacementMatrix(placed.placement);
}

void ReadObjects(const uint8_t* data, size_t size) {
    trLevel level{};
    SetLevelData(level, data, size);
    ParseLevelData(&level);
    const std::unique_ptr<Lista_Mesh> meshes = ParseSuppliedMeshes(level);
    const ObjectLibrary library(level);
    uint64_t workLeft = kPoseWorkPerInput;
    for (const MoveableModel& model : library.Moveables()) {
        if (workLeft == 0) break;
        PoseMoveable(library, model, meshes.get(), workLeft);
    }
    uint64_t placeWorkLeft = kPoseWorkPerInput;
    PlaceScene(level, library, placeWorkLeft);
    if (meshes) {
        for (const StaticModel& model : library.Statics()) MeshVertices(*meshes, model.mesh);
    }
    // Records past the table and frames past an animation's end are none.
    const auto count = static_cast<uint32_t>(library.AnimationCount());
    library.Frame(count, 0, 1);
    library.FrameCount(count);
    FindMeshUsers(level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX || !RoomCountNearlyFits(data, size)) return -1;  // -1: not kept in the corpus
    try {
        ReadObjects(data, size);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
