// The level's objects as models: each moveable with the list positions of its
// meshes, its mesh tree and its animations, each static with its mesh; the
// animation records and their frames.
//
// Everything is read from the level's stored arrays with every index and
// offset checked: a tree node, a frame or a rotation that lies outside its
// array reads as zeros, an animation outside the table as none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "level/LevelObjects.h"

struct trLevel;

// The node of a moveable's mesh i >= 1: bit 0 of flags pops the parent off
// the stack, bit 1 pushes it; x, y, z is the offset from the parent.
struct MeshTreeNode {
    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
constexpr int32_t kTreeNodePop = 1;
constexpr int32_t kTreeNodePush = 2;

// One 40-byte animation record.
struct AnimationRecord {
    uint32_t frameOffset = 0;  // bytes into the frame words
    uint8_t frameRate = 0;     // game frames per stored frame
    uint8_t frameSize = 0;     // words per frame; 0 is an empty slot
    uint16_t state = 0;
    std::array<int32_t, 4> speeds{};
    uint16_t frameStart = 0;
    uint16_t frameEnd = 0;
    uint16_t nextAnimation = 0;
    uint16_t nextFrame = 0;
    uint16_t numStateChanges = 0;
    uint16_t stateChangeOffset = 0;
    uint16_t numAnimCommands = 0;
    uint16_t animCommand = 0;
};

// A rotation as Ry x Rx x Rz, each angle in 4,096 steps per turn (the
// two-word encoding's 1,024 steps are scaled by 4).
struct MeshAngles {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
    bool operator==(const MeshAngles&) const = default;
};

struct AnimationFrame {
    std::array<int16_t, 6> bounds{};  // minX, maxX, minY, maxY, minZ, maxZ
    std::array<int16_t, 3> offset{};  // root offset
    std::vector<MeshAngles> rotations;  // one per mesh of the object
};

struct MoveableModel {
    MoveableRecord record;
    // For each part, its mesh's position in the mesh list, or -1 when the
    // pointer table names no mesh. Parts past the end of the pointer table
    // are left out (a damaged numMeshes), so there may be fewer than
    // record.numMeshes. The player character (objectID 0) takes
    // the meshes of objectID 8, slot by slot.
    std::vector<int32_t> meshes;
    // One per part; part 0's node is all zero (it has none).
    std::vector<MeshTreeNode> nodes;
    // The moveable's animations are firstAnimation .. firstAnimation +
    // animationCount - 1 in the level's table.
    uint32_t firstAnimation = 0;
    uint32_t animationCount = 0;
};

struct StaticModel {
    StaticMeshRecord record;
    int32_t mesh = -1;  // position in the mesh list, -1 when none
};

constexpr uint32_t kPlayerObjectID = 0;
constexpr uint32_t kPlayerMeshesObjectID = 8;

class ObjectLibrary {
public:
    // Reads the models of level, which must outlive the library (frames are
    // read from it on demand).
    explicit ObjectLibrary(const trLevel& level);

    const std::vector<MoveableModel>& Moveables() const { return moveables_; }
    const std::vector<StaticModel>& Statics() const { return statics_; }
    // The first moveable with this objectID, or null.
    const MoveableModel* FindMoveable(uint32_t objectID) const;

    // Records in the level's animation table.
    std::size_t AnimationCount() const { return animationCount_; }
    // Record index of the table; nullopt outside it.
    std::optional<AnimationRecord> Animation(uint32_t index) const;
    // Whole frames the animation's words hold before the next animation's
    // frames (or the end of the frame words); 0 for an empty slot or an
    // index outside the table.
    uint32_t FrameCount(uint32_t index) const;
    // Frame f of animation index with meshCount rotations; nullopt when the
    // animation has no such frame.
    std::optional<AnimationFrame> Frame(uint32_t index, uint32_t frame, uint32_t meshCount) const;

private:
    const trLevel& level_;
    std::size_t animationCount_ = 0;
    // frameOffset of every non-empty animation, sorted, for frame counts.
    std::vector<uint32_t> frameStarts_;
    std::vector<MoveableModel> moveables_;
    std::vector<StaticModel> statics_;
};
