// Writer-made levels with rooms on solid texture pages, for the tests that
// draw, pick or show levels: the cells of a room, and one room with a
// static and an item standing in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "level/writer/AnimationRecords.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/ObjectRecords.h"
#include "level/writer/RoomRecords.h"

// Solid pages; object texture i covers page i whole.
constexpr std::array<uint32_t, 4> kPageColours = {0xFFC86432u, 0xFF30A050u, 0xFF4060E0u, 0xFFF0F0F0u};

inline LevelDescription SolidPagesLevel() {
    LevelDescription level;
    for (std::size_t page = 0; page < kPageColours.size(); ++page) {
        AppendSolidTile(level.textiles32, 4, kPageColours[page]);
        AppendSolidTile(level.textiles16, 2, ToA1R5G5B5(kPageColours[page]));
        ObjectTextureDescription whole;
        whole.tile = static_cast<uint16_t>(page);
        whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
        level.objectTextures.push_back(whole);
    }
    return level;
}

// A square cell of a room, its corners relative to the room's origin in
// order round its outline, shown from the side its corners run clockwise.
inline RoomRectangleDescription Cell(std::vector<RoomVertexDescription>& vertices,
                                     const std::array<ShortVector, 4>& corners, uint16_t texture,
                                     bool doubleSided = false, uint16_t colour = RoomColour(16, 16, 16)) {
    RoomRectangleDescription cell{{}, texture, doubleSided};
    for (std::size_t c = 0; c < corners.size(); ++c) {
        cell.indices[c] = static_cast<uint16_t>(vertices.size());
        vertices.push_back({corners[c], 0, 0, colour});
    }
    return cell;
}

// A floor cell from (x, z) to (x + side, z + side) at height y (relative
// to the room's origin), seen from above.
inline RoomRectangleDescription FloorCell(RoomGeometryDescription& room, int16_t x, int16_t z, int16_t side, int16_t y,
                                          uint16_t texture, uint16_t colour = RoomColour(16, 16, 16)) {
    const auto far = static_cast<int16_t>(x + side);
    const auto back = static_cast<int16_t>(z + side);
    return Cell(room.vertices, {{{x, y, z}, {x, y, back}, {far, y, back}, {far, y, z}}}, texture, false, colour);
}

// A flat mesh lying from x 100 to 500 and z -100 to 100 about its origin.
inline MeshDescription FlatMesh() {
    MeshDescription mesh;
    mesh.vertices = {{100, 0, -100}, {100, 0, 100}, {500, 0, 100}, {500, 0, -100}};
    return mesh;
}

// One room (a floor of page 0 under level x 2048..3072, z 4096..5120), the
// flat mesh standing in it as static 7 (page 2) turned a quarter at
// (2560, -300, 4608), and as moveable 20 (page 3) in item 0 at
// (2560, -300, 4908), unturned, its frame 0 turning its one part a quarter.
inline LevelDescription PlacedLevel() {
    LevelDescription level = SolidPagesLevel();
    MeshDescription staticMesh = FlatMesh();
    staticMesh.quads = {{{0, 1, 2, 3}, 2}};
    MeshDescription itemMesh = FlatMesh();
    itemMesh.quads = {{{0, 1, 2, 3}, 3}};
    level.meshes = {staticMesh, itemMesh};
    level.staticMeshes = EncodeStaticMeshes({{.id = 7, .mesh = 0}});
    constexpr uint8_t kFrameSize = 10;
    const FrameDescription turned{
        .bounds = {}, .offset = {0, 0, 0}, .rotations = {SingleAxisRotation{SingleAxisRotation::Axis::Y, 1024}}};
    level.frames = EncodeFrames({turned}, kFrameSize);
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 1, .frameSize = kFrameSize}});
    level.moveables = EncodeMoveables({{.objectID = 20, .numMeshes = 1, .startingMesh = 1, .animation = 0}});
    RoomGeometryDescription room;
    room.info = {.x = 2048, .z = 4096, .yBottom = 0, .yTop = -1024};
    room.rectangles = {FloorCell(room, 0, 0, 1024, -256, 0)};
    room.statics = {{.x = 2560, .y = -300, .z = 4608, .rotation = 0x4000, .objectID = 7}};
    level.rooms = {EncodeRoom(room)};
    level.items = EncodeItems({{.objectID = 20, .room = 0, .x = 2560, .y = -300, .z = 4908}});
    return level;
}
