/*
 * Round-trips level images built by the writer through the loader and checks the resulting
 * trLevel, then checks that damaged images still load without breaking the record's invariants.
 * ExpectLevelMatches rebuilds every expected byte run with the writer's own encoders
 * (EncodeLevelData, EncodeMeshData, DescribeLevelFile) and compares it against each loaded count
 * and array. Damage comes from LevelDescription options: cut lengths, overridden counts and chunk
 * sizes, and corrupt streams. ExpectSound then checks the invariants any load must leave. Many
 * tests load twice into one record, so the second load runs over state the first left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "tests/level/LevelTestSupport.h"

namespace {

// Compares an object texture field by field, including every byte of its four corners.
void ExpectObjectTexture(const trObjectTexture& t, const ObjectTextureDescription& d) {
    EXPECT_EQ(t.attribute, d.attribute);
    EXPECT_EQ(t.tile, d.tile);
    EXPECT_EQ(t.textureFlags, d.textureFlags);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(t.corners[c].xFraction, d.corners[c].xFraction);
        EXPECT_EQ(t.corners[c].xPixel, d.corners[c].xPixel);
        EXPECT_EQ(t.corners[c].yFraction, d.corners[c].yFraction);
        EXPECT_EQ(t.corners[c].yPixel, d.corners[c].yPixel);
    }
    EXPECT_EQ(t.baseU, d.baseU);
    EXPECT_EQ(t.baseV, d.baseV);
    EXPECT_EQ(t.width, d.width);
    EXPECT_EQ(t.height, d.height);
}

// Each loaded room count must equal the written array's byte length divided by its record size.
// numDataWords must equal RoomDataWords, which returns an override if one is set. The arrays must
// match the written bytes exactly.
void ExpectRoomMatches(const trRoom& room, const RoomDescription& d) {
    EXPECT_EQ(std::memcmp(room.info, d.info.data(), 16), 0);
    EXPECT_EQ(room.numDataWords, RoomDataWords(d));
    EXPECT_EQ(room.numVertices, static_cast<int16_t>(d.vertices.size() / RecordSize::RoomVertex));
    EXPECT_EQ(room.numRectangles, static_cast<int16_t>(d.rectangles.size() / RecordSize::RoomRectangle));
    EXPECT_EQ(room.numTriangles, static_cast<int16_t>(d.triangles.size() / RecordSize::RoomTriangle));
    EXPECT_EQ(room.numSprites, static_cast<int16_t>(d.sprites.size() / RecordSize::RoomSprite));
    EXPECT_EQ(BytesOf(room.vertices), d.vertices);
    EXPECT_EQ(BytesOf(room.rectangles), d.rectangles);
    EXPECT_EQ(BytesOf(room.triangles), d.triangles);
    EXPECT_EQ(BytesOf(room.sprites), d.sprites);
    EXPECT_EQ(room.numPortals, d.portals.size() / RecordSize::RoomPortal);
    EXPECT_EQ(room.numZSectors, d.numZSectors);
    EXPECT_EQ(room.numXSectors, d.numXSectors);
    EXPECT_EQ(room.numLights, d.lights.size() / RecordSize::RoomLight);
    EXPECT_EQ(room.numStatics, d.statics.size() / RecordSize::RoomStatic);
    EXPECT_EQ(room.roomFlags, d.roomFlags);
    EXPECT_EQ(room.colourLow, d.colourLow);
    EXPECT_EQ(room.colourHigh, d.colourHigh);
    EXPECT_EQ(room.alternateRoom, d.alternateRoom);
    EXPECT_EQ(BytesOf(room.portals), d.portals);
    EXPECT_EQ(BytesOf(room.sectors), d.sectors);
    EXPECT_EQ(BytesOf(room.lights), d.lights);
    EXPECT_EQ(BytesOf(room.statics), d.statics);
    EXPECT_EQ(room.waterScheme, d.waterScheme);
    EXPECT_EQ(room.reverbInfo, d.reverbInfo);
    EXPECT_EQ(room.alternateGroup, d.alternateGroup);
}

// One loaded table and its expected bytes. array refers into the trLevel being checked, so a
// TableCheck must not outlive that record. count must equal the byte length of written divided by
// recordSize.
struct TableCheck {
    const char* name;
    const OwnedBytes& array;
    uint32_t count;
    std::vector<uint8_t> written;
    uint32_t recordSize;
};

void ExpectLevelMatches(const trLevel& level, const LevelDescription& d) {
    EXPECT_EQ(std::memcmp(level.version, d.version.data(), 4), 0);
    EXPECT_EQ(level.numRoomTextiles, d.numRoomTextiles);
    EXPECT_EQ(level.numObjectTextiles, d.numObjectTextiles);
    EXPECT_EQ(level.numBumpTextiles, d.numBumpTextiles);
    EXPECT_EQ(level.textiles32Size, d.textiles32.size());
    EXPECT_EQ(BytesOf(level.textiles32), d.textiles32);
    EXPECT_EQ(level.textiles16Size, d.textiles16.size());
    EXPECT_EQ(BytesOf(level.textiles16), d.textiles16);
    EXPECT_EQ(level.miscTextilesSize, d.miscTextiles.size());
    EXPECT_EQ(BytesOf(level.miscTextiles), d.miscTextiles);
    const std::vector<uint8_t> block = EncodeLevelData(d);
    EXPECT_EQ(level.levelDataSize, block.size());
    EXPECT_EQ(BytesOf(level.levelData), block);
    const LevelFileLayout layout = DescribeLevelFile(d);
    // The packed sizes are not stored in the description, so they come from the writer's layout.
    // Chunk 0's packed size is the gap between its stream and chunk 1's header, and the level
    // data's is the gap up to the numSamples field.
    EXPECT_EQ(level.textiles32PackedSize, layout.chunkHeader[1] - layout.chunkData[0]);
    EXPECT_EQ(level.levelDataPackedSize, layout.numSamples - layout.chunkData[3]);
    EXPECT_EQ(level.numSamples, d.numSamples);
    EXPECT_EQ(BytesOf(level.sampleData), d.sampleData);

    EXPECT_EQ(std::memcmp(level.reserved, d.reserved.data(), 4), 0);
    ASSERT_EQ(level.numRooms, d.rooms.size());
    ASSERT_EQ(level.rooms.size(), d.rooms.size());
    for (std::size_t r = 0; r < d.rooms.size(); ++r) {
        SCOPED_TRACE("room " + std::to_string(r));
        ExpectRoomMatches(level.rooms[r], d.rooms[r]);
    }
    // Explicit pointers are used as given. Otherwise each pointer is the byte offset of its mesh
    // record, as a running sum of record sizes: two empty meshes give 0 and 20.
    std::vector<uint32_t> pointers = d.meshPointers.value_or(std::vector<uint32_t>{});
    if (!d.meshPointers) {
        uint32_t offset = 0;
        for (const MeshDescription& mesh : d.meshes) {
            pointers.push_back(offset);
            offset += static_cast<uint32_t>(EncodeMeshRecord(mesh).size());
        }
    }
    const std::vector<uint8_t> meshData = EncodeMeshData(d);
    // meshDataBytes counts the bytes actually read, while numMeshData counts 2-byte words.
    EXPECT_EQ(level.meshDataBytes, meshData.size());
    const TableCheck tables[] = {
        {"floorData", level.floorData, level.numFloorData, WordBytes(d.floorData), 2},
        {"meshData", level.meshData, level.numMeshData, meshData, 2},
        {"meshPointers", level.meshPointers, level.numMeshPointers, LongBytes(pointers), 4},
        {"animations", level.animations, level.numAnimations, d.animations, RecordSize::Animation},
        {"stateChanges", level.stateChanges, level.numStateChanges, d.stateChanges, RecordSize::StateChange},
        {"animDispatches", level.animDispatches, level.numAnimDispatches, d.animDispatches, RecordSize::AnimDispatch},
        {"animCommands", level.animCommands, level.numAnimCommands, WordBytes(d.animCommands), 2},
        {"meshTrees", level.meshTrees, level.numMeshTrees, LongBytes(d.meshTrees), 4},
        {"frames", level.frames, level.numFrames, WordBytes(d.frames), 2},
        {"moveables", level.moveables, level.numMoveables, d.moveables, RecordSize::Moveable},
        {"staticMeshes", level.staticMeshes, level.numStaticMeshes, d.staticMeshes, RecordSize::StaticMesh},
        {"spriteTextures", level.spriteTextures, level.numSpriteTextures, d.spriteTextures, RecordSize::SpriteTexture},
        {"spriteSequences", level.spriteSequences, level.numSpriteSequences, d.spriteSequences, RecordSize::SpriteSequence},
        {"cameras", level.cameras, level.numCameras, d.cameras, RecordSize::Camera},
        {"flybyCameras", level.flybyCameras, level.numFlybyCameras, d.flybyCameras, RecordSize::FlybyCamera},
        {"soundSources", level.soundSources, level.numSoundSources, d.soundSources, RecordSize::SoundSource},
        {"boxes", level.boxes, level.numBoxes, d.boxes, RecordSize::Box},
        {"overlaps", level.overlaps, level.numOverlaps, WordBytes(d.overlaps), 2},
        {"zones", level.zones, level.numBoxes, d.zones, RecordSize::Zone},
        {"animatedTextures", level.animatedTextures, level.numAnimatedTextures, WordBytes(d.animatedTextures), 2},
        {"items", level.items, level.numItems, d.items, RecordSize::Item},
        {"aiObjects", level.aiObjects, level.numAIObjects, d.aiObjects, RecordSize::AIObject},
        {"demoData", level.demoData, level.numDemoData, WordBytes(d.demoData), 2},
        {"soundDetails", level.soundDetails, level.numSoundDetails, d.soundDetails, RecordSize::SoundDetail},
        {"sampleIndices", level.sampleIndices, level.numSampleIndices, LongBytes(d.sampleIndices), 4},
    };
    for (const TableCheck& table : tables) {
        EXPECT_EQ(table.count, table.written.size() / table.recordSize) << table.name;
        EXPECT_EQ(BytesOf(table.array), table.written) << table.name;
    }
    EXPECT_EQ(std::memcmp(level.spriteMarker, d.spriteMarker.data(), 3), 0);
    EXPECT_EQ(std::memcmp(level.textureMarker, d.textureMarker.data(), 4), 0);
    EXPECT_EQ(std::memcmp(level.endMarker, d.endMarker.data(), 6), 0);
    ASSERT_EQ(level.numObjectTextures, d.objectTextures.size());
    for (std::size_t i = 0; i < d.objectTextures.size(); ++i) {
        ExpectObjectTexture(level.objectTextures[i], d.objectTextures[i]);
    }
    // Stops at the first mismatched entry, so one bad offset reports a single failure instead of
    // up to 370.
    for (std::size_t i = 0; i < d.soundMap.size(); ++i) {
        ASSERT_EQ(level.soundMap[i], d.soundMap[i]) << "sound map entry " << i;
    }
}

TEST(LoadLevelFileTest, EveryFieldComesBackAsWritten) {
    const LevelDescription description = MakeFullLevel();
    trLevel level{};
    // Loads the richest level the support code builds, and expects every field back exactly as
    // written.
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    ExpectLevelMatches(level, description);
}

// The loader does not check the version bytes: even non-printing ones load and are stored
// unchanged.
TEST(LoadLevelFileTest, AnyFirstFourBytesAreAccepted) {
    LevelDescription description;
    description.version = {0xFF, 0x00, 0x12, 0x34};
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    ExpectLevelMatches(level, description);
}

// After a good load, each failed open must return 0 and leave the record unchanged: the same array
// pointers, the same sizes and the same contents as the first load.
TEST(LoadLevelFileTest, UnopenablePathLeavesTheRecordUntouched) {
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(MakeFullLevel())), 1);
    const uint8_t* textiles = level.textiles32.bytes();
    const uint16_t* meshData = level.meshData.get();
    const uint32_t levelDataSize = level.levelDataSize;

    EXPECT_EQ(LoadLevelFile("/nonexistent-directory/level.tr4", &level), 0);
    EXPECT_EQ(LoadLevelFile(nullptr, &level), 0);
    // Paths that open but are not regular files: a directory, endless and
    // empty devices.
    for (const char* path : {"/tmp", "/dev/zero", "/dev/null"}) {
        EXPECT_EQ(LoadLevelFile(path, &level), 0) << path;
    }

    EXPECT_EQ(level.textiles32.bytes(), textiles);
    EXPECT_EQ(level.meshData.get(), meshData);
    EXPECT_EQ(level.levelDataSize, levelDataSize);
    ExpectLevelMatches(level, MakeFullLevel());
}

// A declared sample count with no sample bytes after it still leaves sampleData allocated, but
// with a length of zero.
TEST(LoadLevelFileTest, FileEndingAfterTheSampleCountHasAnEmptySampleBlock) {
    LevelDescription description;
    description.numSamples = 12;
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    EXPECT_EQ(level.numSamples, 12u);
    EXPECT_TRUE(level.sampleData.allocated());
    EXPECT_EQ(level.sampleData.byteCount(), 0u);
}

// Member pointers to a chunk's size field and its array. They let one loop check any of the four
// container chunks, indexed in the same order as LevelDescription::chunks.
struct ChunkView {
    const char* name;
    uint32_t trLevel::*size;
    OwnedBytes trLevel::*array;
};

// The order here must match ChunkContent and the chunk indices of the description: 0 and 1 are the
// tile chunks, 2 the misc tiles and 3 the level data.
const ChunkView kChunkViews[] = {
    {"textiles32", &trLevel::textiles32Size, &trLevel::textiles32},
    {"textiles16", &trLevel::textiles16Size, &trLevel::textiles16},
    {"miscTextiles", &trLevel::miscTextilesSize, &trLevel::miscTextiles},
    {"levelData", &trLevel::levelDataSize, &trLevel::levelData},
};

// Keeps all of MakeFullLevel's level data but replaces both tile chunks with a single 5000-byte
// and 3000-byte record. The tests that loop over every cut length therefore have far fewer lengths
// to try.
LevelDescription SmallFullLevel() {
    LevelDescription description = MakeFullLevel();
    description.textiles32 = PatternBytes(1, 5000, 1);
    description.textiles16 = PatternBytes(1, 3000, 2);
    return description;
}

// The bytes a chunk should inflate to. For chunk 3 this is the encoded level-data block, with any
// cut or override in the description applied.
std::vector<uint8_t> ChunkContent(const LevelDescription& d, std::size_t chunk) {
    switch (chunk) {
        case 0: return d.textiles32;
        case 1: return d.textiles16;
        case 2: return d.miscTextiles;
        default: return EncodeLevelData(d);
    }
}

// A stream that inflates to fewer bytes than declared: the size field says
// what was produced, the array keeps the declared capacity, zero beyond.
TEST(LoadLevelFileTest, ShortInflatingChunkReportsTheBytesProduced) {
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        SCOPED_TRACE(kChunkViews[chunk].name);
        LevelDescription description = SmallFullLevel();
        const std::vector<uint8_t> content = ChunkContent(description, chunk);
        // A declared size 1000 bytes above the real content makes the stream end early. The array
        // is sized from the declared value, and the size field from what inflation produced.
        description.chunks[chunk].declaredSize = static_cast<uint32_t>(content.size() + 1000);
        const std::vector<uint8_t> image = WriteLevelFile(description);
        {  // leftover heap where the chunk is likely taken: its spare tail must still read as zeros
            OwnedBytes dirty;
            dirty.Allocate(content.size() + 1000);
            std::memset(dirty.bytes(), 0xAB, dirty.byteCount());
        }
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, image), 1);
        const OwnedBytes& array = level.*kChunkViews[chunk].array;
        EXPECT_EQ(level.*kChunkViews[chunk].size, content.size());
        ASSERT_EQ(array.byteCount(), content.size() + 1000);
        EXPECT_TRUE(std::equal(content.begin(), content.end(), array.bytes()));
        EXPECT_TRUE(std::all_of(array.bytes() + content.size(), array.bytes() + array.byteCount(),
                                [](uint8_t b) { return b == 0; }));
        // The level data still parses to its three object textures, even when that chunk itself
        // was declared long. So parsing follows the inflated size, not the capacity.
        EXPECT_EQ(level.numObjectTextures, 3u);
    }
}

// A level-data block cut right after the mesh-data count, declared longer
// than it inflates: the parse must stop at the inflated bytes, not run on
// into the zeros of the spare capacity.
TEST(LoadLevelFileTest, LevelDataParseIsBoundedByTheInflatedBytes) {
    LevelDescription description;
    description.meshes = MakeMeshes();
    // 14 bytes: the 4 reserved bytes, a 2-byte room count of zero, a 4-byte floor-data count of
    // zero and the 4-byte mesh-data count. The block ends before any mesh word.
    description.levelDataCut = 4 + 2 + 4 + 4;
    description.chunks[3].declaredSize = 4096;
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    // The count is read as written, but none of its words are there, so no mesh bytes are taken
    // and the mesh pointers' count is never reached.
    EXPECT_EQ(level.levelDataSize, 14u);
    EXPECT_GT(level.numMeshData, 0u);
    EXPECT_EQ(level.meshDataBytes, 0u);
    EXPECT_EQ(level.numMeshPointers, 0u);
}

TEST(LoadLevelFileTest, CorruptStreamStopsItsChunkOnly) {
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        SCOPED_TRACE(kChunkViews[chunk].name);
        LevelDescription description = SmallFullLevel();
        // Only the marked chunk loses bytes. The others still inflate whole, and the samples after
        // the last chunk are still found. So the loader steps over each stream using its packed
        // size, whether or not inflation succeeded.
        description.chunks[chunk].corruptStream = true;
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
        for (std::size_t other = 0; other < 4; ++other) {
            const std::vector<uint8_t> content = ChunkContent(description, other);
            const OwnedBytes& array = level.*kChunkViews[other].array;
            const uint32_t size = level.*kChunkViews[other].size;
            // Every array, including the corrupt one, is sized from its declared size. Only the
            // size field shows how much was actually inflated.
            EXPECT_EQ(array.byteCount(), content.size());
            EXPECT_LE(size, array.byteCount());
            if (other == chunk) {
                EXPECT_LT(size, content.size()) << "the corrupt stream cannot inflate whole";
            } else {
                EXPECT_EQ(BytesOf(array), content) << kChunkViews[other].name;
            }
        }
        EXPECT_EQ(BytesOf(level.sampleData), description.sampleData);
    }
}

// A packed size that claims more than the file holds swallows the rest of the
// file; the chunk still inflates and the fields after it find no bytes.
TEST(LoadLevelFileTest, PackedSizeBeyondTheFile) {
    LevelDescription description = SmallFullLevel();
    // Chunk 0 claims every remaining byte of the file. Its stream still inflates whole, but
    // nothing is left for the chunks and samples after it, so their sizes and sample bytes come
    // out as 0.
    description.chunks[0].packedSize = 0xFFFFFFFFu;
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    EXPECT_EQ(level.textiles32PackedSize, 0xFFFFFFFFu);
    EXPECT_EQ(BytesOf(level.textiles32), description.textiles32);
    EXPECT_EQ(level.textiles16Size, 0u);
    EXPECT_EQ(level.levelDataSize, 0u);
    EXPECT_EQ(level.sampleData.byteCount(), 0u);
}

// Loads a small level over a full one. Version, texture counts, chunk arrays, sample data and mesh
// data are all replaced, and the empty ones become zero-length. Floor data with a count of 0 is
// different: its count is reset, but its array keeps the first load's bytes.
TEST(LoadLevelFileTest, SecondLoadReplacesTheContainerAndAlwaysArrays) {
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(MakeFullLevel())), 1);
    const std::vector<uint8_t> floorDataBefore = BytesOf(level.floorData);

    LevelDescription second;
    second.version = {'N', 'E', 'X', 'T'};
    second.numRoomTextiles = 9;
    second.miscTextiles = {1, 2, 3};
    second.sampleData = {4, 5};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(second)), 1);

    EXPECT_EQ(std::memcmp(level.version, "NEXT", 4), 0);
    EXPECT_EQ(level.numRoomTextiles, 9);
    EXPECT_EQ(level.numObjectTextiles, 0);
    EXPECT_EQ(level.textiles32Size, 0u);
    EXPECT_EQ(level.textiles32.byteCount(), 0u);
    EXPECT_EQ(level.textiles16.byteCount(), 0u);
    EXPECT_EQ(BytesOf(level.miscTextiles), second.miscTextiles);
    EXPECT_EQ(BytesOf(level.levelData), EncodeLevelData(second));
    EXPECT_EQ(BytesOf(level.sampleData), second.sampleData);
    EXPECT_EQ(level.numMeshData, 0u);
    EXPECT_EQ(level.meshData.byteCount(), 0u);
    EXPECT_EQ(level.meshDataBytes, 0u);
    EXPECT_EQ(level.numFloorData, 0u);
    EXPECT_EQ(BytesOf(level.floorData), floorDataBefore);
}

// ---- Damaged files ------------------------------------------------------------

// What must hold after any load, whatever the file held.
void ExpectSound(const trLevel& level) {
    for (const ChunkView& chunk : kChunkViews) {
        EXPECT_LE(level.*chunk.size, (level.*chunk.array).byteCount()) << chunk.name;
    }
    EXPECT_LE(level.meshDataBytes, level.meshData.byteCount());
    if (level.meshDataBytes != 0) {
        EXPECT_EQ(level.meshDataBytes, static_cast<uint32_t>(level.numMeshData * 2));
    }
    EXPECT_GE(level.objectTextures.size(), level.objectTextures.allocated() ? level.numObjectTextures : 0u);
    if (level.numRooms != 0) {
        EXPECT_EQ(level.rooms.size(), level.numRooms);
    }
}

TEST(LoadLevelFileTest, EveryCutOfTheFileLoads) {
    const std::vector<uint8_t> image = WriteLevelFile(SmallFullLevel());
    trLevel reused{};
    // Tries every length from 0 to the whole file. The reused record carries each load's result
    // into the next one, so each cut also loads over the state the previous cut left behind.
    for (std::size_t length = 0; length <= image.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut = CutLevelFile(image, length);
        trLevel fresh{};
        ASSERT_EQ(LoadImageInto(fresh, cut), 1);
        ExpectSound(fresh);
        ASSERT_EQ(LoadImageInto(reused, cut), 1);
        ExpectSound(reused);
    }
}

TEST(LoadLevelFileTest, EveryCutOfTheLevelDataLoads) {
    const LevelDescription full = SmallFullLevel();
    const std::size_t blockSize = EncodeLevelData(full).size();
    trLevel reused{};
    // levelDataCut gives a well-formed container whose level-data block is cut to the given
    // length. The loaded levelDataSize must equal that length.
    for (std::size_t length = 0; length < blockSize; ++length) {
        SCOPED_TRACE(length);
        LevelDescription description = full;
        description.levelDataCut = length;
        const std::vector<uint8_t> image = WriteLevelFile(description);
        trLevel fresh{};
        ASSERT_EQ(LoadImageInto(fresh, image), 1);
        EXPECT_EQ(fresh.levelDataSize, length);
        ExpectSound(fresh);
        ASSERT_EQ(LoadImageInto(reused, image), 1);
        ExpectSound(reused);
    }
}

// The record after a level-data block cut at a few points, loaded fresh and
// over the whole level: what the block held up to the cut is read, counts
// after it keep what the record held (0 fresh, the whole level's values
// reused), and arrays those counts call for are allocated afresh and zero.
TEST(LoadLevelFileTest, CutLevelDataGivesThePartialRecord) {
    const LevelDescription full = SmallFullLevel();
    const std::vector<uint8_t> block = EncodeLevelData(full);
    const std::vector<uint8_t> meshBytes = EncodeMeshData(full);
    LevelDescription onlyRooms;
    onlyRooms.rooms = full.rooms;
    // The rooms' bytes are found as the block-size difference between a level with only the rooms
    // and an empty level.
    const std::size_t roomBytes = EncodeLevelData(onlyRooms).size() - EncodeLevelData(LevelDescription{}).size();
    // reserved, room count and rooms, floor data and its count, mesh-data count and words
    const std::size_t meshDataEnd = 4 + 2 + roomBytes + 4 + 2 * full.floorData.size() + 4 + meshBytes.size();
    // items, AI objects, demo data, sound map, sound details, sample indices, end marker
    const std::size_t objectTexturesStart =
        block.size() - (4 + 48) - (4 + 48) - (2 + 8) - 740 - (4 + 16) - (4 + 8) - 6 - 3 * 38;
    const auto meshStart = block.begin() + static_cast<std::ptrdiff_t>(meshDataEnd - meshBytes.size());
    // Confirms the offset arithmetic by finding the encoded mesh data exactly where meshDataEnd
    // puts it.
    ASSERT_TRUE(std::equal(meshBytes.begin(), meshBytes.end(), meshStart));

    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "over the whole level" : "fresh record");
        trLevel level{};
        if (reused) {
            ASSERT_EQ(LoadImageInto(level, WriteLevelFile(full)), 1);
        }
        const uint32_t before = reused ? 2u : 0u;  // meshPointers, items and sound details of the whole level

        // Cut right after the mesh data: the mesh pointers' count is not read.
        LevelDescription afterMeshes = full;
        afterMeshes.levelDataCut = meshDataEnd;
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(afterMeshes)), 1);
        EXPECT_EQ(BytesOf(level.meshData), meshBytes);
        EXPECT_EQ(level.meshDataBytes, meshBytes.size());
        // The unread count keeps what the record held, and its array is allocated again to match
        // that count and zeroed, not kept from the earlier load.
        EXPECT_EQ(level.numMeshPointers, before);
        EXPECT_EQ(level.meshPointers.byteCount(), before * 4);
        EXPECT_TRUE(AllZero(level.meshPointers));
        EXPECT_EQ(level.numObjectTextures, reused ? 3u : 0u);

        // Cut 50 bytes into the object textures: the first is whole, the
        // second has its fields up to baseU, the third is zero.
        LevelDescription inTextures = full;
        // 50 bytes is the first 38-byte texture whole and 12 bytes of the second.
        inTextures.levelDataCut = objectTexturesStart + 50;
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(inTextures)), 1);
        ASSERT_EQ(level.numObjectTextures, 3u);
        EXPECT_EQ(level.objectTextures[0].height, full.objectTextures[0].height);
        EXPECT_EQ(level.objectTextures[1].corners[0].yPixel, full.objectTextures[1].corners[0].yPixel);
        EXPECT_EQ(level.objectTextures[1].corners[1].xPixel, 0);
        EXPECT_EQ(level.objectTextures[2].tile, 0);
        EXPECT_EQ(level.numItems, before);
        EXPECT_EQ(level.items.byteCount(), before * RecordSize::Item);
        EXPECT_TRUE(AllZero(level.items));
        EXPECT_EQ(level.numSoundDetails, before);
        EXPECT_EQ(level.soundMap[7], reused ? full.soundMap[7] : 0);
        EXPECT_EQ(level.endMarker[0], reused ? full.endMarker[0] : 0);
        // The samples come after the level-data chunk in the file, so cutting the block leaves
        // them whole.
        EXPECT_EQ(BytesOf(level.sampleData), full.sampleData);
    }
}

// A file cut inside the 16-bit tiles, loaded fresh and over the whole level:
// the 32-bit tiles are whole; the fields after the cut keep what the record
// held, and the level-data walk finds no bytes.
TEST(LoadLevelFileTest, FileCutInsideTheTilesGivesThePartialRecord) {
    const LevelDescription full = SmallFullLevel();
    const std::vector<uint8_t> image = WriteLevelFile(full);
    const LevelFileLayout layout = DescribeLevelFile(full);
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "over the whole level" : "fresh record");
        trLevel level{};
        if (reused) {
            ASSERT_EQ(LoadImageInto(level, image), 1);
        }
        // Ten bytes into chunk 1's packed stream: chunk 0 is whole, chunk 1 inflates only in part,
        // and the level data and the samples lie beyond the cut.
        ASSERT_EQ(LoadImageInto(level, CutLevelFile(image, layout.chunkData[1] + 10)), 1);
        EXPECT_EQ(BytesOf(level.textiles32), full.textiles32);
        EXPECT_LT(level.textiles16Size, full.textiles16.size());
        EXPECT_EQ(level.levelDataSize, 0u);
        EXPECT_EQ(level.numSamples, reused ? full.numSamples : 0u);
        // Sample data comes back empty even over the whole level, while numSamples keeps the
        // earlier value. The array is replaced on every load, but the count is only changed when
        // it is read.
        EXPECT_EQ(level.sampleData.byteCount(), 0u);
        EXPECT_EQ(level.numRooms, reused ? full.rooms.size() : 0u);
        EXPECT_EQ(level.numObjectTextures, reused ? 3u : 0u);
        EXPECT_EQ(level.meshDataBytes, 0u);
    }
}

// The 26 counts of the level-data block that a description can override, used one at a time below.
const LevelCount kAllCounts[] = {
    LevelCount::Rooms, LevelCount::FloorData, LevelCount::MeshData, LevelCount::MeshPointers,
    LevelCount::Animations, LevelCount::StateChanges, LevelCount::AnimDispatches, LevelCount::AnimCommands,
    LevelCount::MeshTrees, LevelCount::Frames, LevelCount::Moveables, LevelCount::StaticMeshes,
    LevelCount::SpriteTextures, LevelCount::SpriteSequences, LevelCount::Cameras, LevelCount::FlybyCameras,
    LevelCount::SoundSources, LevelCount::Boxes, LevelCount::Overlaps, LevelCount::AnimatedTextures,
    LevelCount::ObjectTextures, LevelCount::Items, LevelCount::AIObjects, LevelCount::DemoData,
    LevelCount::SoundDetails, LevelCount::SampleIndices,
};

// Each count of the block overridden in turn, small and large (arrays of up
// to 768 MiB, never filled by the block).
TEST(LoadLevelFileTest, OverriddenCountsLoad) {
    for (LevelCount key : kAllCounts) {
        // 1 is smaller than the written arrays, 0xFFFF is at the 16-bit limit, and 0x01000000 asks
        // for far more than the block holds. The load must still return 1 and pass ExpectSound
        // each time.
        for (uint32_t value : {1u, 0xFFFFu, 0x01000000u}) {
            SCOPED_TRACE(testing::Message() << "count " << static_cast<int>(key) << " = " << value);
            LevelDescription description = SmallFullLevel();
            description.countOverrides[key] = value;
            trLevel level{};
            ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
            ExpectSound(level);
        }
    }
}

// A record count whose byte size is beyond what can be allocated raises
// std::bad_alloc out of the load.
TEST(LoadLevelFileTest, UnallocatableObjectTexturesThrowBadAlloc) {
    LevelDescription description;
    description.countOverrides[LevelCount::ObjectTextures] = 0xFFFFFFFFu;  // 160 GiB of records
    trLevel level{};
    const std::vector<uint8_t> image = WriteLevelFile(description);
    // Either result passes. A machine with the memory must hold every record. Otherwise bad_alloc
    // must leave with the count already stored and the array unallocated.
    try {
        LoadImageInto(level, image);
        EXPECT_EQ(level.objectTextures.size(), 0xFFFFFFFFu) << "a machine that has the memory must hold them all";
    } catch (const std::bad_alloc&) {
        EXPECT_EQ(level.numObjectTextures, 0xFFFFFFFFu);
        EXPECT_FALSE(level.objectTextures.allocated());
    }
}

TEST(LoadLevelFileTest, OverriddenRoomCountsLoad) {
    const RoomCount keys[] = {RoomCount::Vertices, RoomCount::Rectangles, RoomCount::Triangles,
                              RoomCount::Sprites,  RoomCount::Portals,    RoomCount::ZSectors,
                              RoomCount::XSectors, RoomCount::Lights,     RoomCount::Statics};
    for (RoomCount key : keys) {
        // 0x7FFF and 0xFFFF sit on either side of the int16 sign boundary that ExpectRoomMatches
        // compares these counts across.
        for (uint16_t value : {uint16_t{0}, uint16_t{1}, uint16_t{0x7FFF}, uint16_t{0xFFFF}}) {
            SCOPED_TRACE(testing::Message() << "room count " << static_cast<int>(key) << " = " << value);
            LevelDescription description = SmallFullLevel();
            description.rooms[0].countOverrides[key] = value;
            trLevel level{};
            ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
            ExpectSound(level);
        }
    }
}

TEST(LoadLevelFileTest, DamagedChunkHeadersLoad) {
    // Damages the headers of chunk 1 and of the level data: a packed size of 0, 7 or one that runs
    // past the file. With 7 the declared size is 0, and otherwise it is 1 MiB.
    for (std::size_t chunk : {1u, 3u}) {
        for (uint32_t packed : {0u, 7u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << kChunkViews[chunk].name << " packed " << packed);
            LevelDescription description = SmallFullLevel();
            description.chunks[chunk].packedSize = packed;
            description.chunks[chunk].declaredSize = packed == 7 ? 0u : 1u << 20;
            trLevel level{};
            ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
            ExpectSound(level);
        }
    }
}

}  // namespace
