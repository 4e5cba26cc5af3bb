/*
 * Builds one glTF scene of a level. LevelSceneWriter first turns each default room into a surface
 * and notes every level mesh the chosen statics and items show. It prepares all of them in a
 * single PrepareExportMeshes call, then adds a root node per room with static and item nodes
 * beneath. A level mesh becomes a glTF mesh through the builder's LevelMesh the first time a node
 * shows it, so shared meshes are added once. ExportLevelSceneToFile rejects OBJ, builds the model
 * and saves it through SaveModelFile.
 */
#include "export/LevelSceneExport.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/GltfAxes.h"
#include "export/GltfSceneBuilder.h"
#include "export/GltfWriter.h"
#include "export/ObjectExport.h"
#include "level/Lista_Mesh.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"

namespace {

std::string RoomName(uint32_t room) { return "Room " + std::to_string(room); }

// The multiplier a light channel gives a texel, as a glTF vertex colour:
// those run from 0 to 1, so a light above the neutral one shows the texel
// as it is rather than brighter.
float VertexColour(uint8_t channel) { return static_cast<float>(std::min(LightFactor(channel), 1.0)); }

// A room's faces as a surface: its vertices in level coordinates, each lit
// by its light.
ExportSurface RoomSurface(const SceneRoom& room, uint32_t number) {
    ExportSurface surface;
    surface.name = RoomName(number);
    // Positions and colours are pushed together, so colours[i] lights positions[i], and face
    // indices refer to both.
    for (const SceneVertex& vertex : room.vertices) {
        surface.positions.push_back(vertex.position);
        surface.colours.push_back(
            {VertexColour(vertex.light.red), VertexColour(vertex.light.green), VertexColour(vertex.light.blue)});
    }
    for (const SceneFace& face : room.faces) {
        ExportFace& out = surface.faces.emplace_back();
        out.cornerCount = face.cornerCount;
        // Copies every slot face.vertices has; cornerCount says how many of them the face uses.
        for (std::size_t corner = 0; corner < face.vertices.size(); ++corner) {
            out.vertices[corner] = face.vertices[corner];
            out.texels[corner] = {face.texels[corner].x, face.texels[corner].y};
        }
        out.page = face.page;
        out.alphaMask = face.alphaTested;
        out.doubleSided = face.doubleSided;
    }
    return surface;
}

// The statics or items of a room, or none when they are left out.
const std::vector<uint32_t>& Chosen(bool wanted, const std::vector<uint32_t>& placed) {
    // Static so that the returned reference stays valid after the call.
    static const std::vector<uint32_t> kNone;
    return wanted ? placed : kNone;
}

// The moveable an item shows, or null when the scene names none of the
// library's.
const MoveableModel* ItemModel(const LevelScene& scene, const ObjectLibrary& library, const SceneItem& item) {
    // An item whose pose or moveable is out of range gets null and is left out of the scene and
    // the counts.
    if (item.posed >= scene.posedMoveables.size()) {
        return nullptr;
    }
    const std::size_t moveable = scene.posedMoveables[item.posed].moveable;
    return moveable < library.Moveables().size() ? &library.Moveables()[moveable] : nullptr;
}

// Builds the model: every mesh the chosen statics and items show and every
// room's faces are prepared together (one atlas for them all), then the
// nodes go in room by room.
class LevelSceneWriter {
public:
    LevelSceneWriter(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                     const LevelScene& scene, const LevelSceneOptions& options, Pictures& pictures)
        : level_(level), meshes_(meshes), library_(library), scene_(scene), options_(options),
          pictures_(pictures), builder_(pictures) {}

    // prepared_ holds found_'s meshes and then the rooms in defaultRooms order, so with five level
    // meshes room 0 is prepared_[5].
    tinygltf::Model Build(LevelSceneCounts& counts) {
        Prepare();
        for (std::size_t r = 0; r < scene_.defaultRooms.size(); ++r) {
            // Rooms go in through AddMesh, not LevelMesh, since each room mesh is shown once; a
            // faceless room gets -1 and its node shows no mesh.
            AddRoom(scene_.defaultRooms[r], builder_.AddMesh(prepared_[found_.size() + r]), counts);
        }
        return builder_.Finish("Level");
    }

private:
    void Prepare() {
        std::vector<ExportSurface> surfaces;
        for (uint32_t number : scene_.defaultRooms) {
            // at throws std::out_of_range when a number names no room.
            const SceneRoom& room = scene_.rooms.at(number);
            surfaces.push_back(RoomSurface(room, number));
            // Use runs with the same filters AddRoom and AddItem use later, so every mesh they
            // look up has a slot.
            for (uint32_t s : Chosen(options_.statics, room.statics)) {
                Use(scene_.statics.at(s).mesh);
            }
            for (uint32_t i : Chosen(options_.items, room.items)) {
                if (const MoveableModel* model = ItemModel(scene_, library_, scene_.items.at(i))) {
                    for (int32_t mesh : model->meshes) {
                        Use(mesh);
                    }
                }
            }
        }
        // One call for level meshes and room surfaces together, in the order Build indexes them.
        prepared_ = PrepareExportMeshes(level_, found_, names_, surfaces, options_.file, pictures_);
    }

    // Notes a level mesh that a node shows, once.
    void Use(int32_t listMesh) {
        trMesh* mesh = nullptr;
        // Null mesh list, negative numbers, repeats and a failed GetMesh add nothing; a mesh with
        // no slot later shows as -1.
        if (meshes_ != nullptr && listMesh >= 0 && !slots_.contains(listMesh) &&
            meshes_->GetMesh(listMesh, mesh) == 1) {
            // The slot is the mesh's index in found_, names_ and prepared_ alike.
            slots_.emplace(listMesh, found_.size());
            found_.push_back(mesh);
            names_.push_back(MeshLabel(listMesh));
        }
    }

    // The glTF mesh that shows a level mesh; -1 for none.
    int Mesh(int32_t listMesh) {
        const auto slot = slots_.find(listMesh);
        if (slot == slots_.end()) {
            return -1;
        }
        // LevelMesh calls the lambda only the first time; its -1 for a faceless mesh is cached and
        // returned to later nodes too.
        return builder_.LevelMesh(listMesh, [&]() -> const ExportMesh& { return prepared_[slot->second]; });
    }

    GltfNode Placed(std::string name, int mesh, const Placement& placement, int parent) const {
        // The placement's matrix becomes a glTF translation and rotation in the export's axes,
        // scaled.
        const GltfTransform transform = GltfTransformOf(PlacementMatrix(placement), options_.file.scale);
        return {.name = std::move(name), .mesh = mesh, .translation = transform.translation,
                .rotation = transform.rotation, .parent = parent};
    }

    void AddRoom(uint32_t number, int mesh, LevelSceneCounts& counts) {
        const SceneRoom& room = scene_.rooms.at(number);
        GltfNode roomNode;
        roomNode.name = RoomName(number);
        roomNode.mesh = mesh;
        // No parent, so each room is a root of the scene.
        const int node = builder_.AddNode(roomNode);
        ++counts.rooms;
        for (uint32_t s : Chosen(options_.statics, room.statics)) {
            const SceneStatic& placed = scene_.statics.at(s);
            builder_.AddNode(Placed(RoomName(number) + " static " + std::to_string(placed.indexInRoom) + " (" +
                                        MeshLabel(placed.mesh) + ")",
                                    Mesh(placed.mesh), placed.placement, node));
            ++counts.statics;
        }
        for (uint32_t i : Chosen(options_.items, room.items)) {
            const SceneItem& item = scene_.items.at(i);
            const MoveableModel* model = ItemModel(scene_, library_, item);
            // An item without a model gets no node and is not counted.
            if (model != nullptr) {
                AddItem(item, *model, node);
                ++counts.items;
            }
        }
    }

    void AddItem(const SceneItem& item, const MoveableModel& model, int roomNode) {
        const std::string name =
            "Item " + std::to_string(item.item) + " (moveable " + std::to_string(item.objectID) + ")";
        // The item's node has no mesh itself; its parts go beneath it, each with the mesh of its
        // entry in model.meshes or -1 where that mesh has no slot.
        const int node = builder_.AddNode(Placed(name, -1, item.placement, roomNode));
        std::vector<int> partMeshes;
        for (int32_t mesh : model.meshes) {
            partMeshes.push_back(Mesh(mesh));
        }
        AddMoveableParts(builder_, library_, model, partMeshes, name, node, options_.file.scale);
    }

    const trLevel& level_;
    const Lista_Mesh* meshes_;
    const ObjectLibrary& library_;
    const LevelScene& scene_;
    const LevelSceneOptions& options_;
    Pictures& pictures_;
    GltfSceneBuilder builder_;
    // Filled by Use only; Mesh reads it to find a level mesh's prepared copy.
    std::map<int32_t, std::size_t> slots_;  // list mesh -> its place in found_
    std::vector<const trMesh*> found_;
    std::vector<std::string> names_;
    // Valid only after Prepare; Build reads it afterwards.
    std::vector<ExportMesh> prepared_;  // found_'s meshes, then the rooms'
};

}  // namespace

tinygltf::Model BuildLevelSceneModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                     const LevelScene& scene, const LevelSceneOptions& options,
                                     LevelSceneCounts* counts, Pictures* pictures) {
    std::optional<Pictures> own;
    // Without a given cache, one for the level lives for this call only.
    Pictures& used = pictures != nullptr ? *pictures : own.emplace(level);
    LevelSceneCounts made;
    // counts is written only once Build returns, so an exception leaves the caller's counts
    // untouched.
    tinygltf::Model model = LevelSceneWriter(level, meshes, library, scene, options, used).Build(made);
    if (counts != nullptr) {
        *counts = made;
    }
    return model;
}

LevelSceneCounts ExportLevelSceneToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                        const LevelScene& scene, const std::filesystem::path& file,
                                        const LevelSceneOptions& options) {
    // Checked before building, so OBJ costs no preparing.
    if (options.file.format == ExportFormat::Obj) {
        throw ExportError("the level exports as glTF only (glb or gltf)");
    }
    LevelSceneCounts counts;
    SaveModelFile(BuildLevelSceneModel(level, meshes, library, scene, options, &counts), file, options.file.format);
    return counts;
}
