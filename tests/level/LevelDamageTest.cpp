// What a load notices to be damaged, alongside the values it reads: a level
// is reported damaged when, and only when, something was cut.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "tests/level/LevelTestSupport.h"

namespace {

std::string Listed(const std::vector<LevelDamage>& damage) {
    std::string text;
    for (const LevelDamage& entry : damage) {
        text += DamageText(entry) + "\n";
    }
    return text;
}

// The small full level with its meshes in front of one that will be damaged.
LevelDescription ThreeMeshLevel(uint32_t tiles32Bytes = 5000) {
    LevelDescription level = MakeFullLevel();
    level.textiles32 = PatternBytes(1, tiles32Bytes, 1);
    level.textiles16 = PatternBytes(1, 3000, 2);
    level.meshes.push_back(level.meshes[0]);
    return level;
}

TEST(LevelDamageTest, WholeLevelsAreNotDamaged) {
    LevelDescription raisedMeshCount = ThreeMeshLevel();
    // The parse computes byte counts in 32 bits: this count reads exactly
    // the words of the unraised one.
    raisedMeshCount.countOverrides[LevelCount::MeshData] =
        static_cast<uint32_t>(EncodeMeshData(raisedMeshCount).size() / 2) + 0x80000000u;
    const struct {
        const char* name;
        LevelDescription level;
    } kCases[] = {
        {"every table filled", ThreeMeshLevel()},
        {"empty tables", LevelDescription{}},
        {"long sound map", LongSoundMapLevel()},
        {"mesh-data count raised by 0x80000000", raisedMeshCount},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(c.level)), 1);
        EXPECT_EQ(level.damage, std::vector<LevelDamage>{}) << Listed(level.damage);
    }
}

// Where the level-data block is cut, and the part of the walk that names.
TEST(LevelDamageTest, CutLevelDataNamesThePartItEndsIn) {
    const LevelDescription full = ThreeMeshLevel();
    const std::size_t blockSize = EncodeLevelData(full).size();
    const std::size_t objectTexturesEnd = blockSize - (4 + 24 * 2) - (4 + 24 * 2) - (2 + 8) - 740 - (4 + 16) -
                                          (4 + 8) - 6;
    const struct {
        std::size_t cut;
        const char* where;
    } kCases[] = {
        {0, "reserved field"},
        {5, "room count"},
        {6 + 20, "room 0"},
        {objectTexturesEnd - 1, "object textures"},
        {blockSize - 6 - (4 + 8) - (4 + 16) - 1, "sound map"},
        {blockSize - 1, "end marker"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.where);
        LevelDescription cut = full;
        cut.levelDataCut = c.cut;
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(cut)), 1);
        ASSERT_EQ(level.damage.size(), 1u) << Listed(level.damage);
        EXPECT_EQ(level.damage[0].kind, DamageKind::LevelDataEnds);
        EXPECT_EQ(level.damage[0].where, c.where);
        EXPECT_EQ(DamageText(level.damage[0]).rfind(std::string("damaged: level data ends in the ") + c.where, 0), 0u)
            << DamageText(level.damage[0]);
    }
}

// Every cut of the block is reported; the whole block is not.
TEST(LevelDamageTest, EveryCutOfTheLevelDataIsDamage) {
    const LevelDescription full = ThreeMeshLevel();
    const std::vector<uint8_t> block = EncodeLevelData(full);
    trLevel reused{};
    for (std::size_t length = 0; length <= block.size(); ++length) {
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(length);
        ParseBlockInto(reused, std::vector<uint8_t>(block.begin(), end));
        const bool ends = !reused.damage.empty() && reused.damage[0].kind == DamageKind::LevelDataEnds;
        ASSERT_EQ(ends, length < block.size()) << "cut at " << length << "\n" << Listed(reused.damage);
    }
}

// Small 32-bit tiles inflate in turn; large ones beside the other chunks,
// which must not change what is noted, nor its order.
void ExpectContainerDamageNamedByChunk(uint32_t tiles32Bytes) {
    SCOPED_TRACE(tiles32Bytes);
    LevelDescription corruptTiles = ThreeMeshLevel(tiles32Bytes);
    corruptTiles.chunks[static_cast<int>(Chunk::Textiles16)].corruptStream = true;
    LevelDescription shortTiles = ThreeMeshLevel(tiles32Bytes);
    shortTiles.chunks[static_cast<int>(Chunk::Textiles32)].declaredSize = tiles32Bytes + 1000;
    LevelDescription bothTiles = ThreeMeshLevel(tiles32Bytes);
    bothTiles.chunks[static_cast<int>(Chunk::Textiles32)].corruptStream = true;
    bothTiles.chunks[static_cast<int>(Chunk::Textiles16)].corruptStream = true;
    LevelDescription swallowing = ThreeMeshLevel(tiles32Bytes);
    swallowing.chunks[static_cast<int>(Chunk::Textiles32)].packedSize = 0xFFFFFFFFu;
    LevelDescription noLevelDataStream = ThreeMeshLevel(tiles32Bytes);
    noLevelDataStream.chunks[static_cast<int>(Chunk::LevelData)].packedSize = 0;
    const std::vector<uint8_t> image = WriteLevelFile(ThreeMeshLevel(tiles32Bytes));
    const LevelFileLayout layout = DescribeLevelFile(ThreeMeshLevel(tiles32Bytes));
    // The last byte of the 32-bit tiles' stream is part of its checksum:
    // every byte inflates, and zlib still reports the stream as bad.
    std::vector<uint8_t> badChecksum = image;
    badChecksum[layout.chunkHeader[1] - 1] ^= 0x01;
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        std::vector<std::pair<DamageKind, std::string>> expected;
    } kCases[] = {
        {"corrupt 16-bit tiles", WriteLevelFile(corruptTiles), {{DamageKind::ChunkNotInflated, "textiles16"}}},
        {"corrupt 32-bit and 16-bit tiles", WriteLevelFile(bothTiles),
         {{DamageKind::ChunkNotInflated, "textiles32"}, {DamageKind::ChunkNotInflated, "textiles16"}}},
        {"bad checksum, full output", badChecksum, {{DamageKind::ChunkNotInflated, "textiles32"}}},
        {"32-bit tiles declared larger", WriteLevelFile(shortTiles), {{DamageKind::ChunkShort, "textiles32"}}},
        {"packed size swallowing the file", WriteLevelFile(swallowing), {{DamageKind::NoLevelData, "textiles32"}}},
        // The first three chunks whole and nothing after them; then also
        // the level data's sizes but none of its stream.
        {"file ending where the level-data chunk begins", CutLevelFile(image, layout.chunkHeader[3]),
         {{DamageKind::NoLevelData, "levelData"}}},
        {"file ending where the level-data stream begins", CutLevelFile(image, layout.chunkData[3]),
         {{DamageKind::NoLevelData, "levelData"}}},
        {"level-data packed size 0", WriteLevelFile(noLevelDataStream),
         {{DamageKind::ChunkNotInflated, "levelData"}, {DamageKind::NoLevelData, "levelData"}}},
        {"file cut inside the 16-bit tiles", CutLevelFile(image, layout.chunkData[1] + 10),
         {{DamageKind::ChunkNotInflated, "textiles16"}, {DamageKind::NoLevelData, "textiles16"}}},
        {"file cut inside the level data", CutLevelFile(image, layout.chunkData[3] + 40),
         {{DamageKind::ChunkNotInflated, "levelData"}, {DamageKind::LevelDataEnds, ""}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, c.image), 1);
        ASSERT_EQ(level.damage.size(), c.expected.size()) << Listed(level.damage);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(level.damage[i].kind, c.expected[i].first) << Listed(level.damage);
            if (!c.expected[i].second.empty()) {
                EXPECT_EQ(level.damage[i].where, c.expected[i].second);
            }
        }
    }
    // The values stay as read: the tiles behind the bad checksum are whole.
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, badChecksum), 1);
    EXPECT_EQ(BytesOf(level.textiles32), ThreeMeshLevel(tiles32Bytes).textiles32);
    EXPECT_EQ(level.textiles32Size, ThreeMeshLevel(tiles32Bytes).textiles32.size());
}

TEST(LevelDamageTest, ContainerDamageIsNamedByChunk) {
    ExpectContainerDamageNamedByChunk(5000);
    ExpectContainerDamageNamedByChunk(3u << 19);
}

// A damaged vertex count in the middle mesh: it and the mesh after it are
// lost, and the damage names the first mesh the list drops.
TEST(LevelDamageTest, MeshRecordThatDoesNotFitIsNamed) {
    LevelDescription description = ThreeMeshLevel();
    description.meshes[1].countOverrides[MeshCount::Vertices] = 0x7FFF;
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    ASSERT_EQ(level.damage.size(), 1u) << Listed(level.damage);
    EXPECT_EQ(level.damage[0].kind, DamageKind::MeshRecordDropped);
    EXPECT_EQ(level.damage[0].where, "mesh 1");
    const std::size_t secondStart = EncodeMeshRecord(description.meshes[0]).size();
    EXPECT_EQ(DamageText(level.damage[0]), "damaged: mesh 1 does not fit in the mesh data and is dropped (it starts at "
                                           "byte " + std::to_string(secondStart) + " of the " +
                                               std::to_string(level.meshDataBytes) + " bytes of mesh data)");

    Lista_Mesh* parsed = nullptr;
    ASSERT_EQ(ParseMeshes(level.meshData.bytes(), level.meshDataBytes, parsed), 1);
    std::unique_ptr<Lista_Mesh> list(parsed);
    EXPECT_EQ(list->GetCount(), 1);
}

// A room whose numDataWords is not what it holds is named, in the order
// found, and the walk reads everything by the counts as before.
TEST(LevelDamageTest, RoomThatDoesNotHoldItsDataWordsIsNamedAndTheWalkGoesOn) {
    const LevelDescription whole = ThreeMeshLevel();
    const uint32_t held = RoomDataWords(whole.rooms[1]);
    const struct {
        const char* name;
        std::optional<uint32_t> room0;
        std::optional<uint32_t> room1;
        bool cutInTheObjectTextures;
        std::vector<std::pair<DamageKind, std::string>> expected;
    } kCases[] = {
        {"one word too many", std::nullopt, held + 1, false, {{DamageKind::RoomDataWords, "room 1"}}},
        {"one word too few", std::nullopt, held - 1, false, {{DamageKind::RoomDataWords, "room 1"}}},
        {"zero", std::nullopt, 0u, false, {{DamageKind::RoomDataWords, "room 1"}}},
        {"both rooms, then a cut", 0xFFFFFFFFu, 7u, true,
         {{DamageKind::RoomDataWords, "room 0"},
          {DamageKind::RoomDataWords, "room 1"},
          {DamageKind::LevelDataEnds, "object textures"}}},
    };
    const std::vector<uint8_t> wholeBlock = EncodeLevelData(whole);
    const auto wholeLevel = ParseBlock(wholeBlock);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LevelDescription description = whole;
        description.rooms[0].numDataWords = c.room0;
        description.rooms[1].numDataWords = c.room1;
        if (c.cutInTheObjectTextures) {
            description.levelDataCut = wholeBlock.size() - 900;
        }
        trLevel level{};
        ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
        ASSERT_EQ(level.damage.size(), c.expected.size()) << Listed(level.damage);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(level.damage[i].kind, c.expected[i].first) << Listed(level.damage);
            EXPECT_EQ(level.damage[i].where, c.expected[i].second) << Listed(level.damage);
        }
        EXPECT_EQ(level.rooms[1].numDataWords, c.room1.value());
        EXPECT_EQ(BytesOf(level.rooms[1].statics), whole.rooms[1].statics);
        EXPECT_EQ(BytesOf(level.meshData), BytesOf(wholeLevel->meshData));
        if (!c.cutInTheObjectTextures) {
            EXPECT_EQ(BytesOf(level.items), whole.items);
            EXPECT_EQ(level.numSampleIndices, wholeLevel->numSampleIndices);
        }
    }
    LevelDescription description = whole;
    description.rooms[1].numDataWords = held + 1;
    trLevel level{};
    LoadImageInto(level, WriteLevelFile(description));
    ASSERT_EQ(level.damage.size(), 1u);
    EXPECT_EQ(DamageText(level.damage[0]), "damaged: room 1 does not hold the data words it declares (numDataWords is " +
                                               std::to_string(held + 1) + "; from numVertices to the end of the "
                                               "sprites it holds " + std::to_string(held) + ")");
    EXPECT_STREQ(DamageKindName(level.damage[0].kind), "roomDataWords");
}

// Damage belongs to one load: the next load replaces it, a path that
// cannot be loaded leaves it.
TEST(LevelDamageTest, EachLoadReplacesTheDamageOfTheLast) {
    LevelDescription cut = ThreeMeshLevel();
    cut.levelDataCut = 100;
    trLevel level{};
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(cut)), 1);
    const std::vector<LevelDamage> damage = level.damage;
    ASSERT_FALSE(damage.empty());
    EXPECT_EQ(LoadLevelFile("/tmp", &level), 0);
    EXPECT_EQ(level.damage, damage);
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(ThreeMeshLevel())), 1);
    EXPECT_EQ(level.damage, std::vector<LevelDamage>{}) << Listed(level.damage);
}

}  // namespace
