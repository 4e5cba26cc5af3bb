// tr4mesh rooms on the writer-made level of the scene tests, whole and
// damaged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/scene/SceneFixture.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using nlohmann::json;

TEST(Tr4meshRoomsTest, JsonListsEachRoomEachPlacedItemAndNothingSkipped) {
    ScratchDirectory scratch;
    // The scene tests' fixture level is written to a file so the tool reads it like any other
    // level.
    const std::string path = scratch.Write("rooms.tr4", WriteLevelFile(SceneFixture().Level()));
    const ToolRun run = RunTr4mesh({"rooms", path, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json report = json::parse(run.out);
    ASSERT_EQ(report["rooms"].size(), 3u);
    // Room 0 is checked in full: its bounds are flat at y -256 for both min and max, and its
    // alternate room is 2.
    EXPECT_EQ(report["rooms"][0], json::parse(R"({
        "room": 0, "origin": [1024, 2048], "yTop": -1024, "yBottom": 0,
        "vertices": 4, "rectangles": 1, "triangles": 1, "doubleSided": 1, "statics": 2,
        "alternateRoom": 2, "water": false,
        "bounds": {"min": [1024, -256, 2048], "max": [2048, -256, 3072]}})"));
    EXPECT_EQ(report["rooms"][1]["water"], true);
    // Room 1 has no alternate room, which the report gives as null rather than a number.
    EXPECT_EQ(report["rooms"][1]["alternateRoom"], nullptr);
    EXPECT_EQ(report["items"], json::parse(R"([
        {"item": 0, "objectID": 20, "room": 0, "position": [3000, -512, 4000]},
        {"item": 1, "objectID": 21, "room": 1, "position": [3100, 0, 2100]},
        {"item": 2, "objectID": 20, "room": 1, "position": [3200, 0, 2200]}])"));
    // The level's bounds join all the rooms: the minimum is room 0's, and the maximum reaches x
    // 3584 and y 0, beyond room 0.
    EXPECT_EQ(report["bounds"], json::parse(R"({"min": [1024, -256, 2048], "max": [3584, 0, 3072]})"));
    // The JSON lists all eight skip kinds even when their count is zero, and on this whole level
    // every count is zero.
    for (const auto& [kind, count] : report["skipped"].items()) {
        EXPECT_EQ(count, 0) << kind;
    }
    EXPECT_EQ(report["skipped"].size(), 8u);
}

TEST(Tr4meshRoomsTest, TextNamesRoomsItemsAndWhatWasSkipped) {
    SceneFixture fixture;
    // This adds two damages: an objectID with no moveable, and a corner index of 40 on a rectangle
    // in a room of 4 vertices.
    fixture.items[1].objectID = 99;
    fixture.rooms[0].rectangles[0].indices[2] = 40;
    ScratchDirectory scratch;
    const std::string path = scratch.Write("rooms.tr4", WriteLevelFile(fixture.Level()));
    const ToolRun run = RunTr4mesh({"rooms", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Room 0 now counts 0 rectangles because the bad face is dropped. Items drop to 2, yet item 2
    // keeps its number, and each damage is counted once under skipped.
    for (const char* line : {
             "rooms: 3\n",
             "  room 0: origin (1024, 2048), y -1024 to 0, 4 vertices, 0 rectangles, 1 triangles, 1 double-sided, "
             "2 statics, alternate room 2, bounds (1024, -256, 2048) to (2048, -256, 3072)\n",
             ", water, bounds",
             "items: 2\n",
             "  item 2: objectID 20 in room 1 at (3200, 0, 2200)\n",
             "skipped:\n",
             "  faces with a corner past their room's vertices: 1\n",
             "  items whose objectID has no moveable: 1\n",
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
    }
    EXPECT_EQ(run.out.find("portals into"), std::string::npos) << "kinds with nothing skipped are not listed";
}

// A damaged level is listed as far as it goes, its damage named on one
// line, exit 3.
TEST(Tr4meshRoomsTest, DamagedLevelIsListedAndNamed) {
    SceneFixture fixture;
    // Only rooms 0 to 2 exist, so item 0 is skipped under itemInMissingRoom.
    fixture.items[0].room = 7;
    // The finish hook edits the built description, setting room 2's declared data word count to 1,
    // which the room's contents do not match.
    fixture.finish.push_back([](LevelDescription& level) { level.rooms[2].numDataWords = 1; });
    ScratchDirectory scratch;
    const std::string path = scratch.Write("damaged.tr4", WriteLevelFile(fixture.Level()));
    const ToolRun run = RunTr4mesh({"rooms", path, "--json"});
    // A damaged level exits with 3, yet stdout still holds a JSON report of everything read.
    EXPECT_EQ(run.exitCode, 3);
    const json report = json::parse(run.out);
    EXPECT_EQ(report["rooms"].size(), 3u);
    EXPECT_EQ(report["items"].size(), 2u);
    EXPECT_EQ(report["skipped"]["itemInMissingRoom"], 1);
    // Only the room damage reaches stderr, on exactly one line; the skipped item shows up only as
    // a count in the report.
    ASSERT_EQ(run.ErrorLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("room 2 does not hold the data words it declares"), std::string::npos) << run.err;
}

}  // namespace
