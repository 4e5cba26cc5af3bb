// tr4mesh info: the JSON object and the text listing of writer-made levels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "level/writer/ObjectRecords.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using nlohmann::json;

// A level with a distinct number in every table, so a count read from the
// wrong field shows.
LevelDescription CountedLevel() {
    // OnePageLevel starts with one page, and the tiles appended below make two. That gives
    // textiles32Size 2 × 262144, textiles16Size 2 × 131072 and pageCount 2 in the expected fields.
    LevelDescription level = OnePageLevel();
    AppendSolidTile(level.textiles32, 4, 0xFF000000);
    AppendSolidTile(level.textiles16, 2, 0);
    level.numRoomTextiles = 7;
    level.numObjectTextiles = 8;
    level.numBumpTextiles = 9;
    level.numSamples = 3;
    level.sampleData = {1, 2, 3, 4, 5};
    level.rooms.resize(1);
    level.floorData = {1, 2, 3};
    // Each PatternBytes call asks for a different record count, so every table count from 2 to 24
    // is distinct and a swapped field would show.
    level.animations = PatternBytes(2, RecordSize::Animation, 1);
    level.stateChanges = PatternBytes(4, RecordSize::StateChange, 2);
    level.animDispatches = PatternBytes(5, RecordSize::AnimDispatch, 3);
    level.animCommands = {1, 2, 3, 4, 5, 6};
    level.meshTrees = {1, 2, 3, 4, 5, 6, 7};
    level.frames = {1, 2, 3, 4, 5, 6, 7, 8};
    level.moveables = PatternBytes(9, RecordSize::Moveable, 4);
    level.staticMeshes = PatternBytes(10, RecordSize::StaticMesh, 5);
    level.spriteTextures = PatternBytes(11, RecordSize::SpriteTexture, 6);
    level.spriteSequences = PatternBytes(12, RecordSize::SpriteSequence, 7);
    level.cameras = PatternBytes(13, RecordSize::Camera, 8);
    level.flybyCameras = PatternBytes(14, RecordSize::FlybyCamera, 9);
    level.soundSources = PatternBytes(15, RecordSize::SoundSource, 10);
    level.boxes = PatternBytes(16, RecordSize::Box, 11);
    level.overlaps = std::vector<uint16_t>(17, 1);
    level.zones = PatternBytes(16, RecordSize::Zone, 12);
    level.animatedTextures = std::vector<uint16_t>(18, 2);
    // Identical copies of the first object texture pad the table out to 19 entries.
    const ObjectTextureDescription whole = level.objectTextures[0];
    level.objectTextures.resize(19, whole);
    level.items = PatternBytes(20, RecordSize::Item, 13);
    level.aiObjects = PatternBytes(21, RecordSize::AIObject, 14);
    level.demoData = std::vector<uint16_t>(22, 3);
    level.soundDetails = PatternBytes(23, RecordSize::SoundDetail, 15);
    level.sampleIndices = std::vector<uint32_t>(24, 4);

    // Mesh 0 has four normals, one per vertex, so its numNormals is 4.
    MeshDescription square = FacingSquare(100, {-5, 6, -7});
    square.radius = 141;
    square.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Mesh 1 carries three lights instead of normals, and the report gives that as numNormals -3.
    // Its centre z of 32767 is the largest signed 16-bit value, and its radius of 70000 is larger
    // than any 16-bit value.
    MeshDescription lit = FacingSquare(50, {300, -200, 32767});
    lit.radius = 70000;
    lit.lights = {1, 2, 3};
    // These two triangles sit on top of the square's one quad, giving numTexturedQuads 1 and
    // numTexturedTriangles 2.
    lit.triangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
    level.meshes = {square, lit};
    return level;
}

class Tr4meshInfoTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
};

TEST_F(Tr4meshInfoTest, JsonHasEveryFieldAndCountByName) {
    const LevelDescription level = CountedLevel();
    const std::string path = scratch.Write("counted.tr4", WriteLevelFile(level));
    const ToolRun run = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out);

    // Mesh data is counted in 16-bit words, so the encoded byte size is halved.
    const uint32_t meshWords = static_cast<uint32_t>(EncodeMeshData(level).size() / 2);
    const LevelFileLayout layout = DescribeLevelFile(level);
    // A chunk's stream runs from its data offset to the next size field.
    auto packed = [&layout](int chunk) {
        // For chunk 1, the packed size is chunkHeader[2] minus chunkData[1]. The last chunk, 3,
        // ends where the numSamples field begins.
        const std::size_t next = chunk < 3 ? layout.chunkHeader[chunk + 1] : layout.numSamples;
        return next - layout.chunkData[chunk];
    };
    const struct {
        const char* name;
        uint64_t expected;
    } kFields[] = {
        {"numRoomTextiles", 7}, {"numObjectTextiles", 8}, {"numBumpTextiles", 9},
        {"textiles32Size", 2 * 262144}, {"textiles32PackedSize", packed(0)},
        {"textiles16Size", 2 * 131072}, {"textiles16PackedSize", packed(1)},
        {"miscTextilesSize", 0}, {"miscTextilesPackedSize", packed(2)},
        {"levelDataSize", EncodeLevelData(level).size()}, {"levelDataPackedSize", packed(3)}, {"numSamples", 3},
        {"numRooms", 1}, {"numFloorData", 3}, {"numMeshData", meshWords}, {"numMeshPointers", 2},
        {"numAnimations", 2}, {"numStateChanges", 4}, {"numAnimDispatches", 5}, {"numAnimCommands", 6},
        {"numMeshTrees", 7}, {"numFrames", 8}, {"numMoveables", 9}, {"numStaticMeshes", 10},
        {"numSpriteTextures", 11}, {"numSpriteSequences", 12}, {"numCameras", 13}, {"numFlybyCameras", 14},
        {"numSoundSources", 15}, {"numBoxes", 16}, {"numOverlaps", 17}, {"numAnimatedTextures", 18},
        {"numObjectTextures", 19}, {"numItems", 20}, {"numAIObjects", 21}, {"numDemoData", 22},
        {"numSoundDetails", 23}, {"numSampleIndices", 24}, {"soundMapEntries", 370}, {"pageCount", 2},
    };
    for (const auto& field : kFields) {
        ASSERT_TRUE(report.contains(field.name)) << field.name;
        EXPECT_EQ(report[field.name].get<uint64_t>(), field.expected) << field.name;
    }
    // version is reported as an array of the four header bytes.
    EXPECT_EQ(report["version"], json({'T', 'R', '4', 0}));

    EXPECT_EQ(report["damage"], json::array());
    // The key set must match exactly, so any field added to or dropped from the report makes this
    // test fail.
    std::set<std::string> expectedNames{"version", "meshes", "damage"};
    for (const auto& field : kFields) {
        expectedNames.insert(field.name);
    }
    std::set<std::string> names;
    for (const auto& [name, value] : report.items()) {
        names.insert(name);
    }
    EXPECT_EQ(names, expectedNames);
}

TEST_F(Tr4meshInfoTest, JsonListsEveryMeshInOrder) {
    const std::string path = scratch.Write("counted.tr4", WriteLevelFile(CountedLevel()));
    const ToolRun run = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json meshes = json::parse(run.out)["meshes"];
    // Pages and users have a test of their own.
    for (json& mesh : meshes) {
        // Removing pages and usedBy leaves only the geometry fields to compare.
        mesh.erase("pages");
        mesh.erase("usedBy");
    }
    const json expected = json::parse(R"([
        {"centre": [-5, 6, -7], "radius": 141, "numVertices": 4, "numNormals": 4,
         "numTexturedQuads": 1, "numTexturedTriangles": 0},
        {"centre": [300, -200, 32767], "radius": 70000, "numVertices": 4, "numNormals": -3,
         "numTexturedQuads": 1, "numTexturedTriangles": 2}])");
    EXPECT_EQ(meshes, expected);
}

TEST_F(Tr4meshInfoTest, TextListingShowsTheSameValuesAsJson) {
    const std::string path = scratch.Write("counted.tr4", WriteLevelFile(CountedLevel()));
    const ToolRun text = RunTr4mesh({"info", path});
    const ToolRun asJson = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const json report = json::parse(asJson.out);
    // Every numeric JSON field must appear in the text as a "name: value" line with the same value
    // dump() prints. Arrays such as version and meshes are skipped.
    for (const auto& [name, value] : report.items()) {
        if (value.is_number()) {
            // The surrounding newlines pin the match to a whole line, so a name cannot match as
            // part of a longer line.
            EXPECT_NE(text.out.find("\n" + name + ": " + value.dump() + "\n"), std::string::npos) << name;
        }
    }
    EXPECT_NE(text.out.find("meshes: 2\n"), std::string::npos);
    EXPECT_NE(text.out.find("mesh 1: centre (300, -200, 32767) radius 70000, 4 vertices, -3 normals, 1 quads, "
                            "2 triangles"),
              std::string::npos)
        << text.out;
}

// Two moveables share mesh 1, a static uses mesh 2, mesh 0 is the first
// moveable's first part, mesh 3 has no user; mesh 1 has faces on two pages.
// Its triangle's object texture has bit 15 of its tile set, as triangles'
// often have: a triangle is drawn with the page of the low 15 bits.
TEST_F(Tr4meshInfoTest, EachMeshListsItsPagesAndTheObjectsThatUseIt) {
    LevelDescription level = OnePageLevel();
    AppendSolidTile(level.textiles32, 4, 0xFF00FF00);
    AppendSolidTile(level.textiles16, 2, 0);
    ObjectTextureDescription onPage1 = level.objectTextures[0];
    // 0x8001 has bit 15 set, and its low 15 bits give page 1. The triangle using this texture
    // therefore puts page 1 in mesh 1's list, beside the quad's page 0.
    onPage1.tile = 0x8001;
    level.objectTextures.push_back(onPage1);
    MeshDescription twoPages = FacingSquare(30);
    twoPages.triangles = {{{0, 1, 2}, 1}};
    level.meshes = {FacingSquare(10), twoPages, FacingSquare(40), FacingSquare(50)};
    // Moveable 443 spans meshes 0 and 1, and moveable 7 starts at mesh 1, so mesh 1 has two users.
    // Mesh 3 lies past every moveable and static.
    level.moveables = EncodeMoveables({{.objectID = 443, .numMeshes = 2, .startingMesh = 0},
                                       {.objectID = 7, .numMeshes = 1, .startingMesh = 1}});
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 2}});
    const std::string path = scratch.Write("objects.tr4", WriteLevelFile(level));

    const ToolRun asJson = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    const json meshes = json::parse(asJson.out)["meshes"];
    ASSERT_EQ(meshes.size(), 4u);
    const json expectedPages = json::parse(R"([[0], [0, 1], [0], [0]])");
    // A part is the mesh index minus the moveable's startingMesh: 1 − 0 for moveable 443 and 1 − 1
    // for moveable 7. Statics carry no part.
    const json expectedUsers = json::parse(R"([
        [{"kind": "moveable", "id": 443, "part": 0, "text": "moveable 443 part 0"}],
        [{"kind": "moveable", "id": 443, "part": 1, "text": "moveable 443 part 1"},
         {"kind": "moveable", "id": 7, "part": 0, "text": "moveable 7 part 0"}],
        [{"kind": "static", "id": 12, "text": "static 12"}],
        []])");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(meshes[i]["pages"], expectedPages[i]) << i;
        EXPECT_EQ(meshes[i]["usedBy"], expectedUsers[i]) << i;
    }

    const ToolRun text = RunTr4mesh({"info", path});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // In the text listing, page numbers and users are comma-separated, and an empty user list
    // reads "nothing".
    for (const char* line : {"    pages: 0; used by: moveable 443 part 0\n",
                             "    pages: 0, 1; used by: moveable 443 part 1, moveable 7 part 0\n",
                             "    pages: 0; used by: static 12\n", "    pages: 0; used by: nothing\n"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    }
}

TEST_F(Tr4meshInfoTest, LevelWithoutMeshDataListsNoMeshes) {
    // OnePageLevel alone has no meshes, so the mesh list is empty while its one page is still
    // counted.
    LevelDescription level = OnePageLevel();
    const std::string path = scratch.Write("empty.tr4", WriteLevelFile(level));
    const ToolRun run = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["numMeshData"], 0);
    EXPECT_EQ(report["meshes"], json::array());
    EXPECT_EQ(report["pageCount"], 1);
}

// The longer sound map of many custom levels: numDemoData 2048, then 4,096
// bytes of map, then 7 sound details and 7 sample indices.
TEST_F(Tr4meshInfoTest, LongSoundMapIsNamedAndTheLevelReadToItsEnd) {
    LevelDescription level = OnePageLevel();
    level.meshes = {FacingSquare(100)};
    // The 2048 map entries all hold one value. The sound details and sample indices written after
    // the map read back as 7 and 7 only if the reader skips the whole long map.
    level.longSoundMap.assign(2048, 0xFFFF);
    level.soundDetails = PatternBytes(7, RecordSize::SoundDetail, 1);
    level.sampleIndices = {1, 2, 3, 4, 5, 6, 7};
    const std::string path = scratch.Write("long.tr4", WriteLevelFile(level));
    const ToolRun run = RunTr4mesh({"info", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Nothing on stderr means the long map draws no note from the reader.
    EXPECT_EQ(run.err, "");
    const json report = json::parse(run.out);
    EXPECT_EQ(report["soundMapEntries"], 2048);
    EXPECT_EQ(report["numDemoData"], 2048);
    EXPECT_EQ(report["numSoundDetails"], 7);
    EXPECT_EQ(report["numSampleIndices"], 7);
    EXPECT_EQ(report["meshes"].size(), 1u);

    const ToolRun text = RunTr4mesh({"info", path});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("\nsoundMapEntries: 2048\n"), std::string::npos) << text.out;
}

}  // namespace
