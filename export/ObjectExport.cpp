/*
 * Turns a moveable model into a glTF scene. AddPartMeshes converts each distinct level mesh the
 * parts use. AddMoveableParts adds one node per part in its rest pose, and AddAnimation samples
 * each animation frame by frame into rotation keys for every part and translation keys for the
 * root. BuildObjectModel runs these in that order on one GltfSceneBuilder, since the nodes need
 * the mesh indices, then finishes the model. ExportObjectToFile saves the result as glTF, and a
 * Pictures cache is shared when given and made per call otherwise.
 */
#include "export/ObjectExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "export/GltfAxes.h"
#include "export/GltfSceneBuilder.h"
#include "export/GltfWriter.h"
#include "level/Lista_Mesh.h"
#include "model/Pose.h"
#include "model/Skeleton.h"

namespace {

// Frames are timed against 30 per second, so frame 3 at frameRate 2 lands at 3 x 2 / 30 = 0.2 s.
constexpr double kGameFramesPerSecond = 30.0;

// The glTF mesh of each part (-1: none). The parts' level meshes are
// prepared together, so that with an atlas one picture holds the texture
// areas of them all; each is added once however many parts show it.
std::vector<int> AddPartMeshes(GltfSceneBuilder& builder, const trLevel& level, const Lista_Mesh* meshes,
                               const MoveableModel& model, const ExportOptions& options, Pictures& pictures) {
    std::map<int32_t, std::size_t> slots;  // list mesh -> its place in found
    std::vector<const trMesh*> found;
    std::vector<std::string> names;
    for (int32_t listMesh : model.meshes) {
        trMesh* mesh = nullptr;
        // A list mesh is taken once, even when several parts share it. It is taken only when it is
        // non-negative and GetMesh returns 1; anything else leaves the part without a mesh.
        if (meshes != nullptr && listMesh >= 0 && !slots.contains(listMesh) && meshes->GetMesh(listMesh, mesh) == 1) {
            slots.emplace(listMesh, found.size());
            found.push_back(mesh);
            names.push_back(MeshLabel(listMesh));
        }
    }
    // found and names stay in step, so prepared[i] is the export mesh of found[i].
    const std::vector<ExportMesh> prepared = PrepareExportMeshes(level, found, names, options, pictures);
    std::vector<int> parts;
    for (int32_t listMesh : model.meshes) {
        const auto slot = slots.find(listMesh);
        // Parts whose mesh was skipped get -1. The others pass their list mesh and reach its
        // prepared mesh through their slot.
        parts.push_back(slot == slots.end() ? -1 : builder.LevelMesh(listMesh, [&]() -> const ExportMesh& {
            return prepared[slot->second];
        }));
    }
    return parts;
}

void AddAnimation(GltfSceneBuilder& builder, const ObjectLibrary& library, const MoveableModel& model,
                  uint32_t animation, double scale) {
    const uint32_t frames = ModelFrameCount(library, model, animation);
    const std::optional<AnimationRecord> record = library.Animation(model.firstAnimation + animation);
    // An animation without frames or without a record adds nothing.
    if (frames == 0 || !record) {
        return;
    }
    // A frame rate of 0 is taken as 1 so that key times still rise.
    const double rate = record->frameRate > 0 ? record->frameRate : 1;
    std::vector<float> times;
    const std::size_t parts = model.meshes.size();
    std::vector<std::vector<float>> rotations(parts);
    std::vector<float> rootTranslations;
    // Keys start from the identity rotation, which decides the sign of each part's first key.
    std::vector<GltfQuaternion> previous(parts, GltfQuaternion{0, 0, 0, 1});
    for (uint32_t f = 0; f < frames; ++f) {
        times.push_back(static_cast<float>(f * rate / kGameFramesPerSecond));
        const std::optional<AnimationFrame> frame = ModelFrame(library, model, animation, f);
        // A frame that cannot be read passes null to LocalTransforms.
        const std::vector<LocalTransform> locals = LocalTransforms(model, frame ? &*frame : nullptr);
        for (std::size_t part = 0; part < parts; ++part) {
            GltfQuaternion q = GltfTransformOf(MatrixOf(locals[part]), scale).rotation;
            // The shorter way round from the previous key, for interpolation.
            const GltfQuaternion& p = previous[part];
            // q and -q are the same rotation. Negating q when its dot product with the previous
            // key is negative keeps that product non-negative, so linear interpolation does not
            // turn the long way round.
            if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0) {
                q = {-q[0], -q[1], -q[2], -q[3]};
            }
            previous[part] = q;
            // Keys are flattened to four floats each, in the quaternion's own order.
            rotations[part].insert(rotations[part].end(), q.begin(), q.end());
        }
        // Only part 0, the root, gets a translation channel; the other parts keep their rest
        // offsets.
        const auto t = GltfTransformOf(MatrixOf(locals[0]), scale).translation;
        rootTranslations.insert(rootTranslations.end(), t.begin(), t.end());
    }
    // Channels name parts by number: the root's translation comes first, then one rotation channel
    // per part.
    std::vector<GltfChannel> channels{{0, GltfPath::Translation, std::move(rootTranslations)}};
    for (std::size_t part = 0; part < parts; ++part) {
        channels.push_back({static_cast<int>(part), GltfPath::Rotation, std::move(rotations[part])});
    }
    builder.AddAnimation("Animation " + std::to_string(animation), times, channels);
}

}  // namespace

std::vector<int> AddMoveableParts(GltfSceneBuilder& builder, const ObjectLibrary& library, const MoveableModel& model,
                                  const std::vector<int>& partMeshes, const std::string& name, int parent,
                                  double scale) {
    // Frame 0 of animation 0 is the rest pose; without it, LocalTransforms gets null.
    const std::optional<AnimationFrame> rest = ModelFrame(library, model, 0, 0);
    const std::vector<LocalTransform> locals = LocalTransforms(model, rest ? &*rest : nullptr);
    const std::vector<int32_t> parents = PartParents(model);
    std::vector<int> nodes;
    for (std::size_t part = 0; part < locals.size(); ++part) {
        const GltfTransform transform = GltfTransformOf(MatrixOf(locals[part]), scale);
        // Parents are looked up among nodes already added, so each part's parent must come before
        // it; otherwise nodes.at throws std::out_of_range.
        const int32_t up = parents[part];
        nodes.push_back(builder.AddNode({.name = name + " part " + std::to_string(part),
                                         .mesh = part < partMeshes.size() ? partMeshes[part] : -1,
                                         .translation = transform.translation,
                                         .rotation = transform.rotation,
                                         .parent = up < 0 ? parent : nodes.at(static_cast<std::size_t>(up))}));
    }
    return nodes;
}

tinygltf::Model BuildObjectModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                 const MoveableModel& model, const ExportOptions& options, Pictures* pictures) {
    std::optional<Pictures> own;
    // own lives until the end of this call, which is as long as the builder that uses it.
    Pictures& used = pictures != nullptr ? *pictures : own.emplace(level);
    GltfSceneBuilder builder(used);
    const std::vector<int> partMeshes = AddPartMeshes(builder, level, meshes, model, options, used);
    const std::string name = "Moveable " + std::to_string(model.record.objectID);
    AddMoveableParts(builder, library, model, partMeshes, name, -1, options.scale);
    // Every animation index from 0 is tried; empty ones add nothing.
    for (uint32_t a = 0; a < model.animationCount; ++a) {
        AddAnimation(builder, library, model, a, options.scale);
    }
    return builder.Finish(name);
}

void ExportObjectToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                        const MoveableModel& model, const std::filesystem::path& file, const ExportOptions& options,
                        Pictures* pictures) {
    if (options.format == ExportFormat::Obj) {
        // OBJ is refused before any mesh is converted.
        throw ExportError("objects export as glTF only (glb or gltf)");
    }
    SaveModelFile(BuildObjectModel(level, meshes, library, model, options, pictures), file, options.format);
}

std::string ObjectFileStem(uint32_t objectID) {
    char stem[32];
    // %04u pads to at least four digits: 443 gives "moveable_0443" and 12345 gives
    // "moveable_12345". 32 bytes fits any uint32_t.
    std::snprintf(stem, sizeof(stem), "moveable_%04u", objectID);
    return stem;
}
