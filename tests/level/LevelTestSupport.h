// Shared helpers for the level reading tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"

// The bytes an owned block holds.
inline std::vector<uint8_t> BytesOf(const OwnedBytes& block) {
    // Copies byteCount() bytes from the start of the block.
    return {block.bytes(), block.bytes() + block.byteCount()};
}

// Little-endian, low byte first: 0x1234 becomes 0x34, 0x12.
inline std::vector<uint8_t> WordBytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t word : words) {
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
}

// Little-endian, four bytes per value: 0x11223344 becomes 0x44, 0x33, 0x22, 0x11.
inline std::vector<uint8_t> LongBytes(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint32_t value : values) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
    return bytes;
}

// A zero-length block counts as all zero.
inline bool AllZero(const OwnedBytes& block) {
    for (std::size_t i = 0; i < block.byteCount(); ++i) {
        if (block.bytes()[i] != 0) return false;
    }
    return true;
}

// Puts block into the record as its inflated level data and parses it.
inline void ParseBlockInto(trLevel& level, const std::vector<uint8_t>& block) {
    // The block is reallocated on every call, so one record can be parsed again and again, as the
    // cut-by-cut damage test does.
    level.levelData.Allocate(block.size());
    // The copy is skipped for an empty block, where block.data() may be null, so a zero-length
    // level data can still be parsed.
    if (!block.empty()) std::memcpy(level.levelData.bytes(), block.data(), block.size());
    // The parse reads the block's length from levelDataSize, so it must match the bytes just
    // copied.
    level.levelDataSize = static_cast<uint32_t>(block.size());
    ParseLevelData(&level);
}

inline std::unique_ptr<trLevel> ParseBlock(const std::vector<uint8_t>& block) {
    auto level = std::make_unique<trLevel>();
    ParseBlockInto(*level, block);
    return level;
}

// Writes image to a temporary file and loads it into level; returns the
// result of LoadLevelFile.
inline int LoadImageInto(trLevel& level, const std::vector<uint8_t>& image) {
    // The temporary file stays in scope until LoadLevelFile has returned.
    TemporaryFile file(image);
    return LoadLevelFile(file.c_str(), &level);
}

// Discards the result of LoadLevelFile. Callers that must check whether the load succeeded use
// LoadImageInto.
inline std::unique_ptr<trLevel> LoadImage(const std::vector<uint8_t>& image) {
    auto level = std::make_unique<trLevel>();
    LoadImageInto(*level, image);
    return level;
}

// A room with every array present and distinct contents per seed.
inline RoomDescription MakeFullRoom(uint8_t seed) {
    // Each array uses its own offset from the seed, so no two arrays share contents.
    RoomDescription room;
    for (std::size_t i = 0; i < room.info.size(); ++i) room.info[i] = static_cast<uint8_t>(seed + i);
    room.vertices = PatternBytes(3, RecordSize::RoomVertex, seed);
    room.rectangles = PatternBytes(2, RecordSize::RoomRectangle, seed + 1);
    room.triangles = PatternBytes(2, RecordSize::RoomTriangle, seed + 2);
    room.sprites = PatternBytes(1, RecordSize::RoomSprite, seed + 3);
    room.portals = PatternBytes(2, RecordSize::RoomPortal, seed + 4);
    room.numZSectors = 3;
    room.numXSectors = 2;
    // There are 3 × 2 = 6 sectors, matching numZSectors times numXSectors.
    room.sectors = PatternBytes(6, RecordSize::RoomSector, seed + 5);
    room.colourLow = static_cast<uint16_t>(0x1111 + seed);
    room.colourHigh = static_cast<uint16_t>(0x2222 + seed);
    room.lights = PatternBytes(3, RecordSize::RoomLight, seed + 6);
    room.statics = PatternBytes(2, RecordSize::RoomStatic, seed + 7);
    // Seed 10 gives 0xFFF5 and seed 60 gives 0xFFC3.
    room.alternateRoom = static_cast<uint16_t>(0xFFFF - seed);
    room.roomFlags = static_cast<uint16_t>(0x4000 + seed);
    room.waterScheme = static_cast<uint8_t>(seed + 10);
    room.reverbInfo = static_cast<uint8_t>(seed + 11);
    room.alternateGroup = static_cast<uint8_t>(seed + 12);
    return room;
}

// Every 16- and 32-bit field carries the seed, so a field read from the wrong place or the wrong
// texture shows up.
inline ObjectTextureDescription MakeObjectTexture(uint16_t seed) {
    ObjectTextureDescription texture;
    texture.attribute = static_cast<uint16_t>(seed * 3 + 1);
    texture.tile = static_cast<uint16_t>(0x8000 | seed);
    texture.textureFlags = static_cast<uint16_t>(seed + 7);
    for (std::size_t c = 0; c < texture.corners.size(); ++c) {
        // Each corner's four bytes are consecutive. For seed 1, corner 2 holds 24, 25, 26, 27.
        const auto base = static_cast<uint8_t>(seed * 16 + c * 4);
        texture.corners[c] = {base, static_cast<uint8_t>(base + 1), static_cast<uint8_t>(base + 2),
                              static_cast<uint8_t>(base + 3)};
    }
    texture.baseU = 0x10000000u + seed;
    texture.baseV = 0x20000000u + seed;
    texture.width = 0x30000000u + seed;
    texture.height = 0x40000000u + seed;
    return texture;
}

// Two meshes: one with normals, one with light values, both with faces.
inline std::vector<MeshDescription> MakeMeshes() {
    MeshDescription lit;
    lit.centre = {10, -20, 30};
    lit.radius = 0xDEADBEEF;
    lit.vertices = {{0, 0, 0}, {100, 0, 0}, {100, -100, 0}, {0, -100, 0}};
    lit.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    lit.quads = {{{0, 1, 2, 3}, 1, 0x10}};
    lit.triangles = {{{0, 1, 2}, 2, 0x20}};
    MeshDescription shaded;
    shaded.centre = {-1, -2, -3};
    shaded.vertices = {{5, 6, 7}, {8, 9, 10}, {11, 12, 13}};
    shaded.lights = {100, 200, 300};
    shaded.triangles = {{{2, 1, 0}, 0, 0}};
    return {lit, shaded};
}

// A level in which every table, chunk and field holds distinct data.
inline LevelDescription MakeFullLevel() {
    LevelDescription level;
    level.version = {0x54, 0x52, 0x34, 0x00};
    level.numRoomTextiles = 3;
    level.numObjectTextiles = 4;
    level.numBumpTextiles = 5;
    // Each pixel's value is derived from its x and y, so a shifted or swapped pixel changes the
    // bytes.
    AppendTile(level.textiles32, 4, [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 131); });
    AppendTile(level.textiles16, 2, [](int x, int y) { return static_cast<uint32_t>(x + y * 256); });
    level.miscTextiles = PatternBytes(1, 3000, 9);
    level.numSamples = 2;
    level.sampleData = PatternBytes(1, 777, 42);

    level.reserved = {1, 2, 3, 4};
    // The seeds 10 and 60 keep the two rooms' seed-derived byte values in separate ranges (10 to
    // 22 and 60 to 72), so the two rooms cannot be confused.
    level.rooms = {MakeFullRoom(10), MakeFullRoom(60)};
    level.floorData = {1, 2, 3, 0xFFFF};
    level.meshes = MakeMeshes();
    level.animations = PatternBytes(2, RecordSize::Animation, 1);
    level.stateChanges = PatternBytes(3, RecordSize::StateChange, 2);
    level.animDispatches = PatternBytes(2, RecordSize::AnimDispatch, 3);
    level.animCommands = {7, 8, 9};
    level.meshTrees = {0x11111111, 0x22222222};
    level.frames = {4, 5, 6, 7, 8};
    level.moveables = PatternBytes(2, RecordSize::Moveable, 4);
    level.staticMeshes = PatternBytes(2, RecordSize::StaticMesh, 5);
    level.spriteMarker = {'S', 'P', 'X'};
    level.spriteTextures = PatternBytes(2, RecordSize::SpriteTexture, 6);
    level.spriteSequences = PatternBytes(2, RecordSize::SpriteSequence, 7);
    level.cameras = PatternBytes(2, RecordSize::Camera, 8);
    level.flybyCameras = PatternBytes(2, RecordSize::FlybyCamera, 9);
    level.soundSources = PatternBytes(2, RecordSize::SoundSource, 10);
    level.boxes = PatternBytes(5, RecordSize::Box, 11);
    level.overlaps = {0x8001, 2, 3};
    level.zones = PatternBytes(5, RecordSize::Zone, 12);
    level.animatedTextures = {1, 0x7FFF};
    level.textureMarker = {0, 'T', 'E', 'Y'};
    level.objectTextures = {MakeObjectTexture(1), MakeObjectTexture(2), MakeObjectTexture(3)};
    level.items = PatternBytes(2, RecordSize::Item, 13);
    level.aiObjects = PatternBytes(2, RecordSize::AIObject, 14);
    level.demoData = {0xABCD, 0x1234, 5, 6};
    // Entry i holds i*3+1, so entry 0 holds 1 and entry 1 holds 4, and no entry repeats another.
    for (std::size_t i = 0; i < level.soundMap.size(); ++i) level.soundMap[i] = static_cast<uint16_t>(i * 3 + 1);
    level.soundDetails = PatternBytes(2, RecordSize::SoundDetail, 15);
    level.sampleIndices = {0xCAFEBABE, 17};
    level.endMarker = {9, 8, 7, 6, 5, 4};
    return level;
}

// The layout of many custom levels: numDemoData 2048, a 2048-entry sound map
// in 4,096 bytes, 7 sound details, 7 sample indices, the end marker.
inline LevelDescription LongSoundMapLevel() {
    LevelDescription level;
    // The level has a single object texture; the other tables stay empty.
    level.objectTextures = {MakeObjectTexture(1)};
    level.longSoundMap.resize(kLongSoundMapEntries);
    for (std::size_t i = 0; i < level.longSoundMap.size(); ++i) {
        // Every fifth entry, starting at 0, is 0xFFFF, and the others hold i/5. So entries 1 to 4
        // hold 0, and entries 6 to 9 hold 1.
        level.longSoundMap[i] = i % 5 == 0 ? 0xFFFF : static_cast<uint16_t>(i / 5);
    }
    level.soundDetails = PatternBytes(7, RecordSize::SoundDetail, 3);
    level.sampleIndices = {10, 11, 12, 13, 14, 15, 16};
    level.endMarker = {1, 2, 3, 4, 5, 6};
    return level;
}
