// Writes fuzz inputs made by the level writer, one file each, into the
// directory given: the seed corpus of fuzz_load_level (small levels, whole
// and damaged), its kept regressions (--regressions), the level-data
// blocks of both for fuzz_level_data (--level-data), or level-data blocks of
// levels with objects and with rooms, whole and damaged, for
// fuzz_object_models (--objects).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "level/writer/AnimationRecords.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/ObjectRecords.h"
#include "level/writer/RoomLevel.h"

namespace {

LevelDescription SmallLevel() {
    LevelDescription level;
    level.textiles32 = PatternBytes(1, 512, 1);
    level.textiles16 = PatternBytes(1, 256, 2);
    level.miscTextiles = PatternBytes(1, 64, 3);
    level.sampleData = {1, 2, 3, 4};
    level.numSamples = 1;

    RoomDescription room;
    room.vertices = PatternBytes(2, RecordSize::RoomVertex, 4);
    room.rectangles = PatternBytes(1, RecordSize::RoomRectangle, 5);
    room.portals = PatternBytes(1, RecordSize::RoomPortal, 6);
    room.numZSectors = 2;
    room.numXSectors = 1;
    room.sectors = PatternBytes(2, RecordSize::RoomSector, 7);
    room.lights = PatternBytes(1, RecordSize::RoomLight, 8);
    level.rooms = {room};
    level.floorData = {1, 2};

    MeshDescription mesh;
    mesh.vertices = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.quads = {{{0, 1, 2, 3}, 0, 0}};
    mesh.triangles = {{{0, 1, 2}, 1, 0}};
    MeshDescription lit;
    lit.vertices = {{1, 2, 3}};
    lit.lights = {5};
    level.meshes = {mesh, lit};
    level.animations = PatternBytes(1, RecordSize::Animation, 9);
    level.boxes = PatternBytes(2, RecordSize::Box, 10);
    level.overlaps = {1};
    level.zones = PatternBytes(2, RecordSize::Zone, 11);
    ObjectTextureDescription texture;
    texture.corners[1].xPixel = 255;
    texture.corners[2].yPixel = 255;
    level.objectTextures = {texture, texture};
    level.items = PatternBytes(1, RecordSize::Item, 12);
    level.demoData = {7};
    level.sampleIndices = {3};
    return level;
}

using Named = std::vector<std::pair<std::string, LevelDescription>>;
using NamedBytes = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A level whose pages exist in both depths, so faces find their page.
LevelDescription TiledLevel() {
    LevelDescription level = SmallLevel();
    level.textiles32.clear();
    level.textiles16.clear();
    AppendSolidTile(level.textiles32, 4, 0xFF336699);
    AppendSolidTile(level.textiles16, 2, 0x7C1F);
    return level;
}

Named SeedLevels() {
    Named seeds;
    seeds.emplace_back("empty", LevelDescription{});
    seeds.emplace_back("small", SmallLevel());
    seeds.emplace_back("tiled", TiledLevel());

    // The longer sound map of many custom levels: 2048 entries where the
    // demo data would be, then sound details and sample indices.
    LevelDescription longSoundMap = SmallLevel();
    longSoundMap.demoData.clear();
    longSoundMap.longSoundMap.assign(2048, 0xFFFF);
    longSoundMap.soundDetails = PatternBytes(2, RecordSize::SoundDetail, 13);
    longSoundMap.sampleIndices = {1, 2};
    seeds.emplace_back("long-sound-map", longSoundMap);

    LevelDescription shortChunk = SmallLevel();
    shortChunk.chunks[3].declaredSize = 4000;
    seeds.emplace_back("short-inflating-level-data", shortChunk);
    LevelDescription corrupt = SmallLevel();
    corrupt.chunks[0].corruptStream = true;
    seeds.emplace_back("corrupt-textiles32", corrupt);
    LevelDescription cutBlock = SmallLevel();
    cutBlock.levelDataCut = 200;
    seeds.emplace_back("level-data-cut", cutBlock);
    LevelDescription negative = SmallLevel();
    negative.rooms[0].countOverrides[RoomCount::Vertices] = 0xFFFF;
    negative.meshes[0].countOverrides[MeshCount::TexturedQuads] = -1;
    seeds.emplace_back("negative-counts", negative);
    return seeds;
}

NamedBytes Seeds() {
    NamedBytes seeds;
    for (const auto& [name, level] : SeedLevels()) seeds.emplace_back(name, WriteLevelFile(level));
    const std::vector<uint8_t> whole = WriteLevelFile(SmallLevel());
    seeds.emplace_back("cut-half", CutLevelFile(whole, whole.size() / 2));
    return seeds;
}

// Inputs that broke a straightforward reader, kept as regressions: each
// declares sizes far beyond what the file holds.
Named RegressionLevels() {
    Named inputs;
    LevelDescription packed = SmallLevel();
    packed.chunks[0].packedSize = 0xFFFFFFF0u;
    inputs.emplace_back("packed-size-4gib-allocated-4gib-buffer", packed);
    LevelDescription declared = SmallLevel();
    for (ChunkOptions& chunk : declared.chunks) chunk.declaredSize = 0xFFFFFFFFu;
    inputs.emplace_back("declared-sizes-4gib-touched-16gib", declared);
    LevelDescription meshWords = SmallLevel();
    meshWords.countOverrides[LevelCount::MeshData] = 0x7FFFFFFFu;
    inputs.emplace_back("mesh-data-4gib-parsed-unfilled-words", meshWords);
    LevelDescription textures = SmallLevel();
    textures.countOverrides[LevelCount::ObjectTextures] = 0x06000000u;
    inputs.emplace_back("object-textures-100m-looped-on-exhausted-block", textures);
    LevelDescription overflow = SmallLevel();
    overflow.countOverrides[LevelCount::ObjectTextures] = 0xFFFFFFFFu;
    inputs.emplace_back("object-textures-4g-records-160gib", overflow);
    LevelDescription sectors = SmallLevel();
    sectors.rooms[0].numZSectors = 0xFFFF;
    sectors.rooms[0].numXSectors = 0xFFFF;
    inputs.emplace_back("sectors-65535-squared-wrapped-product", sectors);
    return inputs;
}

NamedBytes Regressions() {
    NamedBytes inputs;
    for (const auto& [name, level] : RegressionLevels()) inputs.emplace_back(name, WriteLevelFile(level));
    return inputs;
}

// The level-data blocks of every seed and regression level, for
// fuzz_level_data. The first reserved byte picks the page depth there, so
// each block comes in both. Levels that differ only
// outside the block give it once.
NamedBytes LevelDataBlocks() {
    NamedBytes blocks;
    const auto addVariants = [&blocks](const std::string& name, LevelDescription level) {
        for (uint8_t depth = 0; depth < 2; ++depth) {
            level.reserved = {depth, 0, 0, 0};
            std::vector<uint8_t> block = EncodeLevelData(level);
            const bool known = std::any_of(blocks.begin(), blocks.end(),
                                           [&block](const auto& named) { return named.second == block; });
            if (!known) blocks.emplace_back(name + (depth == 0 ? "-32bit" : "-16bit"), std::move(block));
        }
    };
    for (const auto& [name, level] : SeedLevels()) addVariants(name, level);
    for (const auto& [name, level] : RegressionLevels()) addVariants(name, level);
    return blocks;
}

MeshDescription Square(int16_t half) {
    MeshDescription mesh;
    mesh.vertices = {{static_cast<int16_t>(-half), static_cast<int16_t>(-half), 0},
                     {half, static_cast<int16_t>(-half), 0},
                     {half, half, 0},
                     {static_cast<int16_t>(-half), half, 0}};
    mesh.quads = {{{0, 1, 2, 3}, 0, 0}};
    return mesh;
}

// Three moveables and a static: object 20 of three parts (a push and a pop
// in its tree) with an animation in each rotation encoding and an empty slot
// between them; the player (0) drawn with object 8's meshes; object 8
// without animations.
LevelDescription ObjectLevel() {
    LevelDescription level = TiledLevel();
    level.meshes = {Square(50), Square(30), Square(20)};
    level.meshTrees = EncodeMeshTree({{kTreePush, 100, 0, 0}, {kTreePop, 0, -100, 20}});
    using Axis = SingleAxisRotation::Axis;
    std::vector<FrameDescription> twoWord;
    for (uint16_t f = 0; f < 3; ++f) {
        twoWord.push_back({.bounds = {-50, 50, -50, 50, 0, 0},
                           .offset = {static_cast<int16_t>(f), -10, 0},
                           .rotations = {ThreeAxisRotation{f, 100, 1023}, ThreeAxisRotation{512, 1, 2},
                                         ThreeAxisRotation{3, 4, 5}}});
    }
    const std::vector<FrameDescription> oneWord = {
        {.bounds = {}, .offset = {0, 0, 0},
         .rotations = {SingleAxisRotation{Axis::X, 4095}, SingleAxisRotation{Axis::Y, 1024},
                       SingleAxisRotation{Axis::Z, 7}}}};
    level.frames = EncodeFrames(twoWord, 15);
    const std::vector<uint16_t> more = EncodeFrames(oneWord, 12);
    level.frames.insert(level.frames.end(), more.begin(), more.end());
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 2, .frameSize = 15},
                                         {.frameOffset = 90, .frameSize = 0},
                                         {.frameOffset = 90, .frameRate = 1, .frameSize = 12}});
    level.moveables = EncodeMoveables({{.objectID = 20, .numMeshes = 3, .startingMesh = 0, .animation = 0},
                                       {.objectID = 0, .numMeshes = 3, .startingMesh = 2, .animation = 2},
                                       {.objectID = 8, .numMeshes = 2, .startingMesh = 1}});
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 2}});
    return level;
}

// The object level whole and with each table damaged: nodes, frames,
// rotations and mesh pointers that lie past their arrays, counts far beyond
// them.
Named ObjectLevels() {
    Named levels;
    levels.emplace_back("objects", ObjectLevel());
    const auto damaged = [&levels](const std::string& name, const std::vector<MoveableDescription>& moveables,
                                   const std::vector<AnimationDescription>& animations) {
        LevelDescription level = ObjectLevel();
        if (!moveables.empty()) level.moveables = EncodeMoveables(moveables);
        if (!animations.empty()) level.animations = EncodeAnimations(animations);
        levels.emplace_back(name, level);
    };
    damaged("tree-past-the-words", {{.objectID = 20, .numMeshes = 3, .meshTree = 0xFFFFFFFEu, .animation = 0}}, {});
    damaged("parts-past-the-pointers", {{.objectID = 20, .numMeshes = 0xFFFF, .startingMesh = 0xFFF0, .animation = 0}},
            {});
    damaged("animation-past-the-table", {{.objectID = 20, .numMeshes = 3, .animation = 0xFFFE}}, {});
    damaged("frames-past-the-words", {},
            {{.frameOffset = 0xFFFFFFF0u, .frameRate = 0, .frameSize = 255},
             {.frameOffset = 88, .frameRate = 255, .frameSize = 1}});
    // Frames one word short of their last two-word rotation.
    damaged("frame-ends-inside-a-rotation", {}, {{.frameOffset = 0, .frameRate = 1, .frameSize = 14}});
    LevelDescription counts = ObjectLevel();
    counts.countOverrides[LevelCount::Moveables] = 0xFFFFFFFFu;
    levels.emplace_back("moveables-4g", counts);
    return levels;
}

// Puts a little-endian 16-bit value at byte `at` of the first record of
// the first room whose array holds one.
void PatchFirstRoomRecord(LevelDescription& level, std::vector<uint8_t> RoomDescription::*array, std::size_t at,
                          uint16_t value) {
    for (RoomDescription& room : level.rooms) {
        std::vector<uint8_t>& records = room.*array;
        if (records.size() >= at + 2) {
            records[at] = static_cast<uint8_t>(value);
            records[at + 1] = static_cast<uint8_t>(value >> 8);
            return;
        }
    }
}

// A few rooms with statics, items and portals: whole, with every kind of
// bad index the scene checks, and with a room's numDataWords wrong.
Named RoomLevels() {
    const RoomLevelShape shape{.seed = 3, .rooms = 4, .roomTriangles = 160, .statics = 5, .items = 3, .pages = 1};
    Named levels;
    levels.emplace_back("rooms", MakeRoomLevel(shape));
    LevelDescription bad = MakeRoomLevel(shape);
    PatchFirstRoomRecord(bad, &RoomDescription::rectangles, 0, 0x7FFF);  // a corner
    PatchFirstRoomRecord(bad, &RoomDescription::triangles, 6, 0xFFFF);   // the texture word
    PatchFirstRoomRecord(bad, &RoomDescription::statics, 18, 999);       // the objectID
    PatchFirstRoomRecord(bad, &RoomDescription::portals, 0, 0xFFF0);     // the adjoining room
    bad.rooms[0].alternateRoom = 50;
    bad.rooms[1].alternateRoom = 1;
    bad.items[2] = 0x7F;  // the room of item 0
    bad.items[24] = 0xFB;  // the objectID of item 1: -5
    bad.items[25] = 0xFF;
    levels.emplace_back("rooms-bad-indices", bad);
    LevelDescription words = MakeRoomLevel(shape);
    words.rooms[2].numDataWords = 1;
    levels.emplace_back("rooms-data-words-wrong", words);
    return levels;
}

NamedBytes ObjectBlocks() {
    NamedBytes blocks;
    for (const auto& [name, level] : ObjectLevels()) blocks.emplace_back(name, EncodeLevelData(level));
    for (const auto& [name, level] : RoomLevels()) blocks.emplace_back(name, EncodeLevelData(level));
    return blocks;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (argc != 2 && mode != "--regressions" && mode != "--level-data" && mode != "--objects") {
        std::fprintf(stderr, "usage: %s [--regressions | --level-data | --objects] DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[argc - 1];
    const NamedBytes inputs = mode == "--regressions"  ? Regressions()
                              : mode == "--level-data" ? LevelDataBlocks()
                              : mode == "--objects"    ? ObjectBlocks()
                                                       : Seeds();
    const std::string extension = mode == "--level-data" || mode == "--objects" ? ".bin" : ".tr4";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    for (const auto& [name, bytes] : inputs) {
        const std::string path = directory + "/" + name + extension;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
