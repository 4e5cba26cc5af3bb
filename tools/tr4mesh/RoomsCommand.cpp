// tr4mesh rooms: the level as a place. Per room its origin, vertical
// extent, what it holds and its bounds; per placed item its objectID, room
// and position; and what the scene left out, by kind. As text or one JSON
// object. Every position is in level coordinates (y grows downward), whole
// units as stored.
#include <cmath>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

using Json = nlohmann::ordered_json;

// Level positions are whole units: room vertices and placements are stored
// as integers.
Json Point(const Vector3d& p) { return {std::llround(p.x), std::llround(p.y), std::llround(p.z)}; }

// An absent bounds becomes JSON null, which BoundsText later prints as "none"; present bounds
// become an object with a "min" and a "max" point, each rounded to whole units by Point.
Json DescribeBounds(const std::optional<Bounds3d>& bounds) {
    if (!bounds) {
        return nullptr;
    }
    return {{"min", Point(bounds->min)}, {"max", Point(bounds->max)}};
}

// Builds one room's entry. ordered_json keeps insertion order, so the keys come out in the order
// set here. The room number is the room's index in scene.rooms, passed in by DescribeScene, not a
// field of the room.
Json DescribeRoom(uint32_t number, const SceneRoom& room) {
    Json entry;
    entry["room"] = number;
    // The origin holds only x and z. The vertical extent is carried separately by yTop and
    // yBottom, which in level coordinates (y down) means yTop is normally the smaller number.
    entry["origin"] = {room.info.x, room.info.z};
    entry["yTop"] = room.info.yTop;
    entry["yBottom"] = room.info.yBottom;
    entry["vertices"] = room.vertices.size();
    entry["rectangles"] = room.rectangles;
    // faces holds rectangles and triangles together, so the triangles are the rest. For example,
    // 120 faces with 80 rectangles give 40 triangles.
    entry["triangles"] = room.faces.size() - room.rectangles;
    entry["doubleSided"] = room.doubleSidedFaces;
    entry["statics"] = room.statics.size();
    // An optional alternate room becomes its number, or JSON null when the room has none;
    // PrintRoom prints it only when it is not null.
    entry["alternateRoom"] = room.alternateRoom ? Json(*room.alternateRoom) : Json(nullptr);
    entry["water"] = room.water;
    entry["bounds"] = DescribeBounds(room.bounds);
    return entry;
}

// Builds the whole report as one JSON object. The --json output and the text form both come from
// it, so PrintText reads only keys set here.
Json DescribeScene(const LevelScene& scene) {
    Json report;
    report["rooms"] = Json::array();
    // Rooms are numbered by their position in scene.rooms, starting at 0.
    for (uint32_t r = 0; r < scene.rooms.size(); ++r) {
        report["rooms"].push_back(DescribeRoom(r, scene.rooms[r]));
    }
    report["items"] = Json::array();
    for (const SceneItem& item : scene.items) {
        report["items"].push_back({{"item", item.item},
                                   {"objectID", item.objectID},
                                   {"room", item.room},
                                   {"position", Point(item.placement.position)}});
    }
    report["bounds"] = DescribeBounds(scene.bounds);
    report["skipped"] = Json::object();
    // Every skip kind gets a key, zeros included, so the JSON always lists the full set. PrintText
    // looks each one up again by the same SceneSkipName.
    for (std::size_t kind = 0; kind < kSceneSkipKinds; ++kind) {
        report["skipped"][SceneSkipName(static_cast<SceneSkip>(kind))] = scene.skipped.counts[kind];
    }
    return report;
}

// dump() writes each coordinate as JSON text, so [1024, -512, 3072] prints as (1024, -512, 3072).
std::string PointText(const Json& p) {
    return "(" + p[0].dump() + ", " + p[1].dump() + ", " + p[2].dump() + ")";
}

std::string BoundsText(const Json& bounds) {
    return bounds.is_null() ? "none" : PointText(bounds["min"]) + " to " + PointText(bounds["max"]);
}

// Writes one line per room. The alternate room and water are added only when present or true.
void PrintRoom(const Json& room, std::ostream& out) {
    out << "  room " << room["room"] << ": origin (" << room["origin"][0] << ", " << room["origin"][1] << "), y "
        << room["yTop"] << " to " << room["yBottom"] << ", " << room["vertices"] << " vertices, "
        << room["rectangles"] << " rectangles, " << room["triangles"] << " triangles, " << room["doubleSided"]
        << " double-sided, " << room["statics"] << " statics";
    if (!room["alternateRoom"].is_null()) {
        out << ", alternate room " << room["alternateRoom"];
    }
    if (room["water"].get<bool>()) {
        out << ", water";
    }
    out << ", bounds " << BoundsText(room["bounds"]) << '\n';
}

void PrintText(const Json& report, std::ostream& out) {
    out << "rooms: " << report["rooms"].size() << '\n';
    for (const Json& room : report["rooms"]) {
        PrintRoom(room, out);
    }
    out << "items: " << report["items"].size() << '\n';
    for (const Json& item : report["items"]) {
        out << "  item " << item["item"] << ": objectID " << item["objectID"] << " in room " << item["room"]
            << " at " << PointText(item["position"]) << '\n';
    }
    out << "bounds: " << BoundsText(report["bounds"]) << '\n';
    // Only nonzero kinds are collected. An all-zero tally therefore prints "skipped: none" on one
    // line, and any other tally prints an indented list under "skipped:".
    std::string skipped;
    for (std::size_t kind = 0; kind < kSceneSkipKinds; ++kind) {
        const auto skip = static_cast<SceneSkip>(kind);
        // The count is read back from the report by the kind's name and converted to uint32_t.
        const uint32_t count = report["skipped"][SceneSkipName(skip)];
        if (count != 0) {
            skipped += "  " + std::string(SceneSkipText(skip)) + ": " + std::to_string(count) + '\n';
        }
    }
    out << "skipped:" << (skipped.empty() ? " none\n" : "\n" + skipped);
}

}  // namespace

// Registers the rooms subcommand. CLI11 fills options during parsing, so options must outlive
// app.parse.
void AddRooms(CLI::App& app, RoomsOptions& options) {
    CLI::App* rooms = app.add_subcommand(
        "rooms", "List the level as a place: per room its origin, yTop and yBottom, vertex, rectangle, triangle, "
                 "double-sided face and static counts, alternate room, water and bounds; per placed item its "
                 "objectID, room and position; and what was skipped and why (level coordinates, y down).");
    rooms->add_option("FILE", options.file, "Level file (.tr4)")->required();
    rooms->add_flag("--json", options.json, "Write one JSON object instead of text");
}

// The level must stay alive while objects and the scene are built from it. PrintReport receives
// both printers' inputs and chooses JSON or text from options.json.
int RunRooms(const RoomsOptions& options) {
    const std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const ObjectLibrary objects(*level);
    const Json report = DescribeScene(BuildLevelScene(*level, objects));
    return PrintReport(report, options.json, PrintText, *level, options.file);
}
