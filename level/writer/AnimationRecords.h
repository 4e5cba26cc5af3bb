// Encodes what poses a moveable, for the level writer's raw arrays: mesh-tree
// nodes (level.meshTrees), animation records (level.animations) and frames
// (level.frames) with rotations in either of the two stored encodings.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

// Node of mesh i >= 1: bit 0 of flags pops the parent off the stack, bit 1
// pushes it; x, y, z is the offset from the parent.
struct MeshTreeNodeDescription {
    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
constexpr int32_t kTreePop = 1;
constexpr int32_t kTreePush = 2;

// Four 32-bit words per node, back to back.
std::vector<uint32_t> EncodeMeshTree(const std::vector<MeshTreeNodeDescription>& nodes);

struct AnimationDescription {
    uint32_t frameOffset = 0;  // in bytes into the frame words
    uint8_t frameRate = 1;
    uint8_t frameSize = 0;     // words per frame; 0 is an empty slot
    uint16_t state = 0;
    int32_t speeds[4] = {};
    uint16_t frameStart = 0;
    uint16_t frameEnd = 0;
    uint16_t nextAnimation = 0;
    uint16_t nextFrame = 0;
    uint16_t numStateChanges = 0;
    uint16_t stateChangeOffset = 0;
    uint16_t numAnimCommands = 0;
    uint16_t animCommand = 0;
};

// 40 bytes per record.
std::vector<uint8_t> EncodeAnimations(const std::vector<AnimationDescription>& animations);

// Two words: X, Y and Z in 1,024 steps per turn (each 0..1023).
struct ThreeAxisRotation {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
};

// One word: an angle about one axis alone in 4,096 steps per turn (0..4095).
struct SingleAxisRotation {
    enum class Axis : uint16_t { X = 1, Y = 2, Z = 3 };
    Axis axis = Axis::X;
    uint16_t angle = 0;
};

using RotationDescription = std::variant<ThreeAxisRotation, SingleAxisRotation>;

struct FrameDescription {
    int16_t bounds[6] = {};  // minX, maxX, minY, maxY, minZ, maxZ
    int16_t offset[3] = {};  // root offset x, y, z
    std::vector<RotationDescription> rotations;  // one per mesh
};

// The words of one frame: bounds, root offset, then each rotation.
std::vector<uint16_t> EncodeFrame(const FrameDescription& frame);

// The words of several frames, each padded with zero words to frameSize
// words (a frame longer than frameSize is kept whole).
std::vector<uint16_t> EncodeFrames(const std::vector<FrameDescription>& frames, uint8_t frameSize);
