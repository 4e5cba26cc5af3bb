// Encodes the level's object tables (moveables, static meshes) for the level
// writer's raw record arrays: level.moveables = EncodeMoveables({...}).
#pragma once

#include <cstdint>
#include <vector>

struct MoveableDescription {
    uint32_t objectID = 0;
    uint16_t numMeshes = 0;
    uint16_t startingMesh = 0;  // into the mesh pointer table
    uint32_t meshTree = 0;      // in 32-bit words into the mesh-tree words
    uint32_t frameOffset = 0;   // in bytes into the frame words
    uint16_t animation = 0xFFFF;
};

// The 32-byte record: id, mesh, then visibility and collision boxes and flags.
struct StaticMeshDescription {
    uint32_t id = 0;
    uint16_t mesh = 0;  // into the mesh pointer table
    std::vector<int16_t> boxes = std::vector<int16_t>(12, 0);
    uint16_t flags = 0;
};

std::vector<uint8_t> EncodeMoveables(const std::vector<MoveableDescription>& moveables);
std::vector<uint8_t> EncodeStaticMeshes(const std::vector<StaticMeshDescription>& statics);
