// tr4mesh objects: each moveable (objectID, mesh count, the list numbers of
// its parts' meshes, animation count, assembled bounds in the first frame of
// its first animation) and each static mesh, as text or one JSON object.
#include <iostream>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "model/Pose.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

using Json = nlohmann::ordered_json;

// Absent bounds become JSON null, which PrintText shows as "none".
Json DescribeBounds(const std::optional<Bounds3d>& bounds) {
    if (!bounds) {
        return nullptr;
    }
    return {{"min", {bounds->min.x, bounds->min.y, bounds->min.z}}, {"max", {bounds->max.x, bounds->max.y, bounds->max.z}}};
}

// Parts with a negative mesh number are written as null, which the text output prints as "-".
// Bounds come from frame 0 of animation 0, posed through the library and measured against the
// parsed meshes.
Json DescribeMoveable(const ObjectLibrary& library, const MoveableModel& model, const Lista_Mesh* meshes) {
    Json entry;
    entry["objectID"] = model.record.objectID;
    entry["numMeshes"] = model.record.numMeshes;
    entry["meshes"] = Json::array();
    for (int32_t mesh : model.meshes) {
        entry["meshes"].push_back(mesh < 0 ? Json(nullptr) : Json(mesh));
    }
    entry["animations"] = model.animationCount;
    entry["bounds"] = DescribeBounds(PosedBounds(model, PoseModel(library, model, 0, 0), meshes));
    return entry;
}

Json DescribeObjects(const ObjectLibrary& library, const Lista_Mesh* meshes) {
    Json report;
    report["moveables"] = Json::array();
    for (const MoveableModel& model : library.Moveables()) {
        report["moveables"].push_back(DescribeMoveable(library, model, meshes));
    }
    report["statics"] = Json::array();
    for (const StaticModel& model : library.Statics()) {
        // Each static carries only its id and one mesh number, which is null when negative.
        report["statics"].push_back({{"id", model.record.id}, {"mesh", model.mesh < 0 ? Json(nullptr) : Json(model.mesh)}});
    }
    return report;
}

// Formats a three-element array as "(x, y, z)", using each value's JSON text.
std::string Point(const Json& p) {
    return "(" + p[0].dump() + ", " + p[1].dump() + ", " + p[2].dump() + ")";
}

// Example: a moveable with ID 0, numMeshes 2, meshes [0, null], 1 animation and no bounds prints
// "moveable 0: 2 meshes [0 -], 1 animations, bounds none".
void PrintText(const Json& report, std::ostream& out) {
    out << "moveables: " << report["moveables"].size() << '\n';
    for (const Json& m : report["moveables"]) {
        out << "  moveable " << m["objectID"] << ": " << m["numMeshes"] << " meshes [";
        for (std::size_t i = 0; i < m["meshes"].size(); ++i) {
            out << (i == 0 ? "" : " ") << (m["meshes"][i].is_null() ? "-" : m["meshes"][i].dump());
        }
        out << "], " << m["animations"] << " animations, bounds ";
        if (m["bounds"].is_null()) {
            out << "none\n";
        } else {
            out << Point(m["bounds"]["min"]) << " to " << Point(m["bounds"]["max"]) << '\n';
        }
    }
    out << "statics: " << report["statics"].size() << '\n';
    for (const Json& s : report["statics"]) {
        out << "  static " << s["id"] << ": mesh " << (s["mesh"].is_null() ? "-" : s["mesh"].dump()) << '\n';
    }
}

}  // namespace

// No device or textures are opened here. The listing needs only the mesh list parsed from the
// level and the object library.
int RunObjects(const ObjectsOptions& options) {
    const std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const std::unique_ptr<Lista_Mesh> meshes = ParseSuppliedMeshes(*level);
    const ObjectLibrary library(*level);
    const Json report = DescribeObjects(library, meshes.get());
    return PrintReport(report, options.json, PrintText, *level, options.file);
}
