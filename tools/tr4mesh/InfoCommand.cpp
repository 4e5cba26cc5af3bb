// tr4mesh info: the container fields, every count of the level data, the
// texture page count and one entry per mesh, as text or as one JSON object.
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "geometry/MeshFacts.h"
#include "level/trLevel.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

using Json = nlohmann::ordered_json;

// Pairs a key name with a reader, so each table below drives both the JSON keys and their order
// from one loop.
struct LevelField {
    const char* name;
    uint32_t (*read)(const trLevel&);
};

// Member is a pointer to a trLevel data member, and its value converts to uint32_t, so every
// listed field reads through the one signature that LevelField::read expects.
template <auto Member>
uint32_t Read(const trLevel& level) {
    return level.*Member;
}

// Container fields after version, in file order.
constexpr LevelField kContainerFields[] = {
    {"numRoomTextiles", Read<&trLevel::numRoomTextiles>},
    {"numObjectTextiles", Read<&trLevel::numObjectTextiles>},
    {"numBumpTextiles", Read<&trLevel::numBumpTextiles>},
    {"textiles32Size", Read<&trLevel::textiles32Size>},
    {"textiles32PackedSize", Read<&trLevel::textiles32PackedSize>},
    {"textiles16Size", Read<&trLevel::textiles16Size>},
    {"textiles16PackedSize", Read<&trLevel::textiles16PackedSize>},
    {"miscTextilesSize", Read<&trLevel::miscTextilesSize>},
    {"miscTextilesPackedSize", Read<&trLevel::miscTextilesPackedSize>},
    {"levelDataSize", Read<&trLevel::levelDataSize>},
    {"levelDataPackedSize", Read<&trLevel::levelDataPackedSize>},
    {"numSamples", Read<&trLevel::numSamples>},
};

// Every count of the level-data block, in block order.
constexpr LevelField kLevelCounts[] = {
    {"numRooms", Read<&trLevel::numRooms>},
    {"numFloorData", Read<&trLevel::numFloorData>},
    {"numMeshData", Read<&trLevel::numMeshData>},
    {"numMeshPointers", Read<&trLevel::numMeshPointers>},
    {"numAnimations", Read<&trLevel::numAnimations>},
    {"numStateChanges", Read<&trLevel::numStateChanges>},
    {"numAnimDispatches", Read<&trLevel::numAnimDispatches>},
    {"numAnimCommands", Read<&trLevel::numAnimCommands>},
    {"numMeshTrees", Read<&trLevel::numMeshTrees>},
    {"numFrames", Read<&trLevel::numFrames>},
    {"numMoveables", Read<&trLevel::numMoveables>},
    {"numStaticMeshes", Read<&trLevel::numStaticMeshes>},
    {"numSpriteTextures", Read<&trLevel::numSpriteTextures>},
    {"numSpriteSequences", Read<&trLevel::numSpriteSequences>},
    {"numCameras", Read<&trLevel::numCameras>},
    {"numFlybyCameras", Read<&trLevel::numFlybyCameras>},
    {"numSoundSources", Read<&trLevel::numSoundSources>},
    {"numBoxes", Read<&trLevel::numBoxes>},
    {"numOverlaps", Read<&trLevel::numOverlaps>},
    {"numAnimatedTextures", Read<&trLevel::numAnimatedTextures>},
    {"numObjectTextures", Read<&trLevel::numObjectTextures>},
    {"numItems", Read<&trLevel::numItems>},
    {"numAIObjects", Read<&trLevel::numAIObjects>},
    {"numDemoData", Read<&trLevel::numDemoData>},
    {"numSoundDetails", Read<&trLevel::numSoundDetails>},
    {"numSampleIndices", Read<&trLevel::numSampleIndices>},
    // Not a count of the block: which sound map it holds, 370 or 2048 entries.
    {"soundMapEntries", Read<&trLevel::soundMapEntries>},
};

// Only moveable users carry a part number; statics leave that key out. text holds
// DescribeMeshUser's wording, which is what the text output prints.
Json DescribeUser(const MeshUser& user) {
    Json entry;
    entry["kind"] = user.kind == MeshUser::Kind::Static ? "static" : "moveable";
    entry["id"] = user.objectID;
    if (user.kind == MeshUser::Kind::Moveable) {
        entry["part"] = user.part;
    }
    entry["text"] = DescribeMeshUser(user);
    return entry;
}

Json DescribeMesh(const MeshFacts& facts) {
    Json entry;
    // centre is written as a three-element array [x, y, z], which PrintText indexes 0 to 2.
    entry["centre"] = {facts.centre.x, facts.centre.y, facts.centre.z};
    entry["radius"] = facts.radius;
    entry["numVertices"] = facts.numVertices;
    entry["numNormals"] = facts.numNormals;
    entry["numTexturedQuads"] = facts.numTexturedQuads;
    entry["numTexturedTriangles"] = facts.numTexturedTriangles;
    entry["pages"] = facts.pages;
    entry["usedBy"] = Json::array();
    for (const MeshUser& user : facts.usedBy) {
        entry["usedBy"].push_back(DescribeUser(user));
    }
    return entry;
}

// ordered_json keeps insertion order, so version, the container fields, the level counts,
// pageCount, damage and meshes come out in that order in both the JSON and the text output.
Json DescribeLevel(const trLevel& level, const OpenedLevel& opened) {
    Json report;
    report["version"] = Json::array();
    for (uint8_t byte : level.version) {
        report["version"].push_back(byte);
    }
    for (const LevelField& field : kContainerFields) {
        report[field.name] = field.read(level);
    }
    for (const LevelField& field : kLevelCounts) {
        report[field.name] = field.read(level);
    }
    // A level opened without textures reports 0 pages rather than failing.
    report["pageCount"] = opened.textures ? opened.textures->GetPageCount() : 0;
    report["damage"] = Json::array();
    for (const LevelDamage& damage : level.damage) {
        report["damage"].push_back(
            {{"kind", DamageKindName(damage.kind)}, {"where", damage.where}, {"detail", damage.detail},
             {"text", DamageText(damage)}});
    }
    report["meshes"] = Json::array();
    // Without a mesh list the meshes array stays empty, and the text output says "meshes: 0".
    if (opened.meshList) {
        for (const MeshFacts& facts : CollectAllMeshFacts(*opened.meshList, level)) {
            report["meshes"].push_back(DescribeMesh(facts));
        }
    }
    return report;
}

// "0, 3", or the given text for an empty list.
std::string JoinedTexts(const Json& values, const char* none) {
    std::string joined;
    for (const Json& value : values) {
        // Strings are joined bare and other values through dump. Page numbers 0 and 3 give "0, 3",
        // and ["a"] gives a without quotes.
        joined += (joined.empty() ? "" : ", ") + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return joined.empty() ? none : joined;
}

std::string UserTexts(const Json& users) {
    Json texts = Json::array();
    for (const Json& user : users) {
        texts.push_back(user["text"]);
    }
    return JoinedTexts(texts, "nothing");
}

void PrintText(const Json& report, std::ostream& out) {
    // Walks the report in its key order, printing each scalar field as "name: value". damage and
    // meshes are skipped here and printed afterwards in their own layout.
    for (const auto& [name, value] : report.items()) {
        if (name == "meshes" || name == "damage") {
            continue;
        }
        if (name == "version") {
            // version holds four bytes, printed as four numbers separated by spaces.
            out << "version: " << value[0] << ' ' << value[1] << ' ' << value[2] << ' ' << value[3] << '\n';
        } else {
            out << name << ": " << value << '\n';
        }
    }
    const Json& damage = report["damage"];
    // An empty damage list prints "damage: none"; otherwise the count is printed, then one
    // indented line per entry's text.
    out << "damage: " << (damage.empty() ? "none" : std::to_string(damage.size())) << '\n';
    for (const Json& entry : damage) {
        out << "  " << entry["text"].get<std::string>() << '\n';
    }
    const Json& meshes = report["meshes"];
    out << "meshes: " << meshes.size() << '\n';
    // Mesh numbers are positions in the report's meshes array, counting from 0.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const Json& mesh = meshes[i];
        const Json& centre = mesh["centre"];
        out << "  mesh " << i << ": centre (" << centre[0] << ", " << centre[1] << ", " << centre[2]
            << ") radius " << mesh["radius"] << ", " << mesh["numVertices"] << " vertices, " << mesh["numNormals"]
            << " normals, " << mesh["numTexturedQuads"] << " quads, " << mesh["numTexturedTriangles"]
            << " triangles\n";
        out << "    pages: " << JoinedTexts(mesh["pages"], "none") << "; used by: " << UserTexts(mesh["usedBy"])
            << '\n';
    }
}

}  // namespace

// Opens the level itself rather than through LoadLevelForTool, because the report needs the
// OpenedLevel's textures and mesh list. The readability check still comes first, so a missing file
// gets its specific message.
int RunInfo(const InfoOptions& options) {
    RequireReadableFile(options.file);
    auto level = std::make_unique<trLevel>();
    // No device: counting needs no texture or buffer on a device.
    std::optional<OpenedLevel> opened = OpenLevel(options.file.c_str(), *level, nullptr, PageDepth::Bits32);
    if (!opened) {
        throw ToolError("cannot open " + options.file);
    }
    const Json report = DescribeLevel(*level, *opened);
    // The report reaches stdout first; any damage then adds one stderr line and the kExitDamaged
    // status.
    return PrintReport(report, options.json, PrintText, *level, options.file);
}
