// The scene of a writer-made level against positions, texels and pages
// worked out by hand from the records written.
#include <gtest/gtest.h>

#include <string>

#include "tests/scene/SceneTestSupport.h"

namespace {

// Looks up each corner's vertex index in the room's vertex list, taking only the first cornerCount
// slots; the indexing is unchecked, so every index used must lie within room.vertices.
std::vector<Vector3d> FacePositions(const SceneRoom& room, const SceneFace& face) {
    std::vector<Vector3d> positions;
    for (uint8_t c = 0; c < face.cornerCount; ++c) {
        positions.push_back(room.vertices[face.vertices[c]].position);
    }
    return positions;
}

// Copies only the first cornerCount texels, so any slots past a triangle's third corner stay out
// of the comparisons.
std::vector<TexelCorner> FaceTexels(const SceneFace& face) {
    return {face.texels.begin(), face.texels.begin() + face.cornerCount};
}

TEST(LevelSceneTest, RoomFacesLandInLevelCoordinatesWithTheirTexelsPagesAndLight) {
    const BuiltScene built(SceneFixture().Level());
    const LevelScene& scene = built.scene;
    // The fixture level has three rooms; room 2 is the alternate of room 0, as checked in
    // AlternateRoomsWaterPortalsAndBounds.
    ASSERT_EQ(scene.rooms.size(), 3u);
    const SceneRoom& room = scene.rooms[0];
    EXPECT_EQ(room.info.x, 1024);
    EXPECT_EQ(room.info.z, 2048);
    EXPECT_EQ(room.info.yTop, -1024);
    EXPECT_EQ(room.info.yBottom, 0);
    // x and z from the origin (1024, 2048), y as stored.
    const std::vector<Vector3d> floor = {{1024, -256, 2048}, {2048, -256, 2048}, {2048, -256, 3072}, {1024, -256, 3072}};
    // Room 0 holds one rectangle and one triangle, and faces lists the rectangle first.
    ASSERT_EQ(room.faces.size(), 2u);
    EXPECT_EQ(room.rectangles, 1u);

    const SceneFace& rectangle = room.faces[0];
    EXPECT_EQ(rectangle.cornerCount, 4);
    EXPECT_EQ(FacePositions(room, rectangle), floor);
    EXPECT_EQ(FaceTexels(rectangle), (std::vector<TexelCorner>{{10, 20}, {30, 40}, {50, 60}, {70, 80}}));
    EXPECT_EQ(rectangle.page, 3);
    EXPECT_FALSE(rectangle.doubleSided);
    EXPECT_FALSE(rectangle.alphaTested);

    const SceneFace& triangle = room.faces[1];
    EXPECT_EQ(triangle.cornerCount, 3);
    // The triangle reuses three of the rectangle's corners in reverse order, so its positions are
    // compared through the shared vertex indices.
    EXPECT_EQ(FacePositions(room, triangle), (std::vector<Vector3d>{floor[3], floor[2], floor[1]}));
    EXPECT_EQ(FaceTexels(triangle), (std::vector<TexelCorner>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(triangle.objectTexture, 1);
    EXPECT_EQ(triangle.page, 5) << "a triangle takes the low 15 bits of the tile";
    EXPECT_TRUE(triangle.doubleSided);
    EXPECT_TRUE(triangle.alphaTested);
    EXPECT_EQ(room.doubleSidedFaces, 1u);
    EXPECT_EQ(scene.rooms[1].faces[0].page, 0x8005) << "a rectangle takes all 16 bits, as a mesh quad does";

    // Vertex 0 carries the neutral light; the others carry lights decoded from their colour words,
    // as RoomLightTest checks.
    EXPECT_EQ(room.vertices[0].light, kNeutralLight);
    EXPECT_EQ(room.vertices[1].light, (RoomLight{31, 0, 8}));
    EXPECT_EQ(room.vertices[2].light, (RoomLight{1, 2, 3}));
    EXPECT_EQ(room.vertices[3].light, (RoomLight{0, 31, 16}));
    // The intact fixture leaves nothing out.
    EXPECT_EQ(scene.skipped.Total(), 0u);
}

// Worked by hand: a quarter turn about y takes (x, y, z) to (z, y, -x),
// three quarters to (-z, y, x), as a frame's y rotation does.
TEST(LevelSceneTest, StaticsAndItemsLandAtHandComputedPlaces) {
    const BuiltScene built(SceneFixture().Level());
    const LevelScene& scene = built.scene;
    ASSERT_EQ(scene.statics.size(), 2u);
    // statics follows the order of the rooms' static lists: room 0's first static comes first.
    const SceneStatic& turned = scene.statics[0];
    EXPECT_EQ(turned.room, 0u);
    EXPECT_EQ(turned.indexInRoom, 0u);
    EXPECT_EQ(turned.objectID, 7);
    EXPECT_EQ(turned.mesh, 0);
    EXPECT_EQ(turned.placement, (Placement{{1536, -128, 2560}, 0x4000}));
    // Mesh 0's vertex (100, 0, 0) turned to (0, 0, -100).
    EXPECT_EQ(PlacementMatrix(turned.placement).Apply({100, 0, 0}), (Vector3d{1536, -128, 2460}));
    // The second static is checked against its own placement in the same way.
    EXPECT_EQ(PlacementMatrix(scene.statics[1].placement).Apply({100, 0, 0}), (Vector3d{1200, -256, 2100}));
    // A room refers to its statics by index into scene.statics.
    EXPECT_EQ(scene.rooms[0].statics, (std::vector<uint32_t>{0, 1}));

    ASSERT_EQ(scene.items.size(), 3u);
    ASSERT_EQ(scene.posedMoveables.size(), 2u) << "items of one moveable share its pose";
    // One entry per item, in item order: where each part's single vertex lands once the pose and
    // placement are applied.
    const struct {
        std::vector<Vector3d> parts;  // each part's one vertex, placed
    } kExpected[] = {
        // Frame 0 turns part 0 a quarter: (10, 0, 0) to (0, 0, -10); the
        // placement a quarter more: (-10, 0, 0). Part 1 hangs at (0, -200, 0).
        {{{2990, -512, 4000}, {3000, -712, 4000}}},
        // No animation: mesh 0 unrotated, turned three quarters to (0, 0, 100).
        {{{3100, 0, 2200}}},
        {{{3200, 0, 2190}, {3200, -200, 2200}}},
    };
    // Part 1's vertex sits at its part's origin, so its placed position shows where the part
    // hangs: item 0's (3000, -712, 4000) less (0, -200, 0) puts the item at (3000, -512, 4000),
    // and part 0's (-10, 0, 0) then gives (2990, -512, 4000).
    const Vector3d kPartVertex[] = {{10, 0, 0}, {0, 0, 0}};
    const Vector3d kUnanimatedVertex{100, 0, 0};
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const SceneItem& item = scene.items[i];
        EXPECT_EQ(item.item, i);
        const PosedMoveable& posed = scene.posedMoveables[item.posed];
        ASSERT_EQ(posed.parts.size(), kExpected[i].parts.size());
        for (std::size_t part = 0; part < posed.parts.size(); ++part) {
            // Items of object 21 have no animation, so their only part is mesh 0 with its vertex
            // (100, 0, 0); item 1's (3100, 0, 2200) less the turned (0, 0, 100) places it at
            // (3100, 0, 2100).
            const Vector3d vertex = item.objectID == 21 ? kUnanimatedVertex : kPartVertex[part];
            EXPECT_EQ(ItemPartMatrix(scene, item, part).Apply(vertex), kExpected[i].parts[part]) << "part " << part;
        }
    }
    // Items 0 and 2 share one posed moveable, and that moveable's record has object ID 20.
    EXPECT_EQ(scene.items[0].posed, scene.items[2].posed);
    EXPECT_EQ(built.objects->Moveables()[scene.posedMoveables[scene.items[0].posed].moveable].record.objectID, 20u);
    EXPECT_EQ(scene.rooms[0].items, (std::vector<uint32_t>{0}));
    EXPECT_EQ(scene.rooms[1].items, (std::vector<uint32_t>{1, 2}));
}

TEST(LevelSceneTest, AlternateRoomsWaterPortalsAndBounds) {
    const BuiltScene built(SceneFixture().Level());
    const LevelScene& scene = built.scene;
    EXPECT_EQ(scene.rooms[0].alternateRoom, 2u);
    EXPECT_FALSE(scene.rooms[1].alternateRoom.has_value());
    EXPECT_TRUE(scene.rooms[2].isAlternate);
    EXPECT_FALSE(scene.rooms[0].isAlternate);
    // Room 2 is an alternate, so the default set is rooms 0 and 1; the flipped set swaps room 0
    // for its alternate 2 and keeps room 1, which has none.
    EXPECT_EQ(scene.defaultRooms, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(scene.flippedRooms, (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(scene.rooms[0].water);
    EXPECT_TRUE(scene.rooms[1].water);

    ASSERT_EQ(scene.rooms[0].portals.size(), 1u);
    const ScenePortal& portal = scene.rooms[0].portals[0];
    EXPECT_EQ(portal.adjoiningRoom, 1u);
    // The portal lies in the plane x = 2048, room 0's far x edge, and its normal points back into
    // room 0; its corners run from yTop to yBottom and across the room's z span.
    EXPECT_EQ(portal.normal, (Vector3d{-1, 0, 0}));
    const std::array<Vector3d, 4> corners = {
        {{2048, -1024, 2048}, {2048, -1024, 3072}, {2048, 0, 3072}, {2048, 0, 2048}}};
    EXPECT_EQ(portal.corners, corners);

    // A room's bounds come from its face vertices, not from yTop and yBottom: room 0's box is flat
    // at y = -256, the floor, while the level's box reaches x = 3584 through the other rooms.
    ASSERT_TRUE(scene.rooms[0].bounds.has_value());
    EXPECT_EQ(scene.rooms[0].bounds->min, (Vector3d{1024, -256, 2048}));
    EXPECT_EQ(scene.rooms[0].bounds->max, (Vector3d{2048, -256, 3072}));
    ASSERT_TRUE(scene.bounds.has_value());
    EXPECT_EQ(scene.bounds->min, (Vector3d{1024, -256, 2048}));
    EXPECT_EQ(scene.bounds->max, (Vector3d{3584, 0, 3072}));

    // An empty description builds a scene with no rooms, no bounds and nothing skipped.
    const BuiltScene empty{LevelDescription{}};
    EXPECT_TRUE(empty.scene.rooms.empty());
    EXPECT_FALSE(empty.scene.bounds.has_value());
    EXPECT_EQ(empty.scene.skipped.Total(), 0u);
}

// Each damage leaves out exactly what it breaks, counted by its kind, and
// the rest of the scene stands.
TEST(LevelSceneTest, EveryBadIndexIsSkippedAndCountedByKind) {
    using Damage = std::function<void(SceneFixture&)>;
    // Each case damages a fresh fixture, then states the skip counts expected per kind and how
    // many of room 0's faces, statics and items remain.
    const struct {
        const char* name;
        Damage damage;
        std::vector<std::pair<SceneSkip, uint32_t>> skipped;
        std::size_t room0Faces;
        std::size_t statics;
        std::size_t items;
    } kCases[] = {
        {"whole", [](SceneFixture&) {}, {}, 2, 2, 3},
        {"rectangle corner past the vertices", [](SceneFixture& f) { f.rooms[0].rectangles[0].indices[3] = 4; },
         {{SceneSkip::FaceCornerPastVertices, 1}}, 1, 2, 3},
        {"triangle corner far past the vertices",
         [](SceneFixture& f) { f.rooms[0].triangles[0].indices[0] = 0x7FFF; },
         {{SceneSkip::FaceCornerPastVertices, 1}}, 1, 2, 3},
        {"object texture past the table", [](SceneFixture& f) { f.rooms[0].triangles[0].texture = 2; },
         {{SceneSkip::FaceTexturePastTable, 1}}, 1, 2, 3},
        {"object texture past a table cut short (rooms 0, 1 and 2 use it)",
         [](SceneFixture& f) { f.objectTextures.resize(1); }, {{SceneSkip::FaceTexturePastTable, 3}}, 1, 2, 3},
        {"static ID without a record", [](SceneFixture& f) { f.rooms[0].statics[1].objectID = 8; },
         {{SceneSkip::StaticWithoutRecord, 1}}, 2, 1, 3},
        {"static record naming no mesh",
         [](SceneFixture& f) {
             // A static record whose mesh index 50 names no mesh, given to room 0's first static.
             f.staticMeshes.push_back({.id = 9, .mesh = 50});
             f.rooms[0].statics[0].objectID = 9;
         },
         {{SceneSkip::StaticWithoutMesh, 1}}, 2, 1, 3},
        {"item in a room past the last", [](SceneFixture& f) { f.items[0].room = 3; },
         {{SceneSkip::ItemInMissingRoom, 1}}, 2, 2, 2},
        {"item in room -1", [](SceneFixture& f) { f.items[1].room = -1; }, {{SceneSkip::ItemInMissingRoom, 1}}, 2,
         2, 2},
        {"item without a moveable",
         [](SceneFixture& f) {
             // Both the unknown positive ID and the negative one count as items without a
             // moveable, leaving only item 0.
             f.items[1].objectID = 99;
             f.items[2].objectID = -20;
         },
         {{SceneSkip::ItemWithoutMoveable, 2}}, 2, 2, 1},
        {"portal into a room past the last", [](SceneFixture& f) { f.rooms[0].portals[0].adjoiningRoom = 3; },
         {{SceneSkip::PortalToMissingRoom, 1}}, 2, 2, 3},
        {"alternate room past the last and a room its own alternate",
         [](SceneFixture& f) {
             // Both bad alternates are counted: 3 lies past the three rooms, and room 1 names
             // itself.
             f.rooms[0].alternateRoom = 3;
             f.rooms[1].alternateRoom = 1;
         },
         {{SceneSkip::AlternateRoomInvalid, 2}}, 2, 2, 3},
        {"numDataWords wrong: damage, and the rooms read as before",
         [](SceneFixture& f) { f.finish.push_back([](LevelDescription& level) { level.rooms[0].numDataWords = 3; }); },
         {}, 2, 2, 3},
        {"level data ending in the items: none placed",
         [](SceneFixture& f) {
             // finish hooks change the built LevelDescription after the fixture has written it.
             f.finish.push_back([](LevelDescription& level) {
                 // After the items: AI objects, demo data, sound map, sound
                 // details, sample indices and the end marker.
                 const std::size_t itemsEnd = EncodeLevelData(level).size() - (4 + 2 + 740 + 4 + 4 + 6);
                 // Cutting the level data 20 bytes before the end of the items leaves no item
                 // readable, while rooms and statics are untouched.
                 level.levelDataCut = itemsEnd - 20;
             });
         },
         {}, 2, 2, 0},
    };
    // Every case starts from its own fixture, so damages never add up across cases.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneFixture fixture;
        c.damage(fixture);
        const BuiltScene built(fixture.Level());
        const LevelScene& scene = built.scene;
        // Kinds not listed must count zero; counts is indexed by the SceneSkip value.
        SceneSkips expected;
        for (const auto& [kind, count] : c.skipped) {
            expected.counts[static_cast<std::size_t>(kind)] = count;
        }
        EXPECT_EQ(scene.skipped.counts, expected.counts);
        // No damage removes a room: all three are always built.
        ASSERT_EQ(scene.rooms.size(), 3u);
        EXPECT_EQ(scene.rooms[0].faces.size(), c.room0Faces);
        EXPECT_EQ(scene.statics.size(), c.statics);
        EXPECT_EQ(scene.items.size(), c.items);
    }
}

// A numDataWords that does not fit room 1 is reported once, as RoomDataWords damage located at
// "room 1".
TEST(LevelSceneTest, WrongNumDataWordsIsReportedAsDamage) {
    SceneFixture fixture;
    fixture.finish.push_back([](LevelDescription& level) { level.rooms[1].numDataWords = 1000; });
    const BuiltScene built(fixture.Level());
    ASSERT_EQ(built.level->damage.size(), 1u);
    EXPECT_EQ(built.level->damage[0].kind, DamageKind::RoomDataWords);
    EXPECT_EQ(built.level->damage[0].where, "room 1");
}

// The colour word holds three 5-bit levels, red in bits 10 to 14, green in 5 to 9 and blue in 0 to
// 4: 0x4210 sets bits 14, 9 and 4, giving 16 in each.
TEST(RoomLightTest, ChannelsOfTheColourWordAndTheNeutralLight) {
    const struct {
        uint16_t colour;
        RoomLight light;
    } kCases[] = {
        {0x0000, {0, 0, 0}},     {0x7C00, {31, 0, 0}},    {0x03E0, {0, 31, 0}},
        {0x001F, {0, 0, 31}},    {0x4210, {16, 16, 16}},  {0xFFFF, {31, 31, 31}},  // bit 15 unused
        {0x0421, {1, 1, 1}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DecodeRoomLight(c.colour), c.light) << std::hex << c.colour;
    }
    // The neutral light shows a texel within half a percent of itself, 31
    // at nearly twice, 0 black; the device gets it as 2x-modulate diffuse.
    EXPECT_NEAR(LightFactor(kNeutralLightLevel), 1.0, 0.005);
    // LightFactor(0) is exactly 0, so a black level darkens fully.
    EXPECT_NEAR(LightFactor(31), 1.945, 0.001);
    EXPECT_EQ(LightFactor(0), 0.0);
    // Every check here fits each channel byte being its level times 8 with alpha 0xFF: 31 gives
    // 0xF8, 1 gives 0x08, and the neutral light gives 0x80 in each channel.
    EXPECT_EQ(ModulateTwiceDiffuse(kNeutralLight), 0xFF808080u);
    EXPECT_EQ(ModulateTwiceDiffuse({31, 0, 1}), 0xFFF80008u);
}

}  // namespace
