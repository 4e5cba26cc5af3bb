#include "export/ObjectExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>

#include "export/GltfAxes.h"
#include "export/GltfSceneBuilder.h"
#include "export/GltfWriter.h"
#include "level/Lista_Mesh.h"
#include "model/Pose.h"
#include "model/Skeleton.h"

namespace {

constexpr double kGameFramesPerSecond = 30.0;

GltfQuaternion Multiply(const GltfQuaternion& a, const GltfQuaternion& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A turn of steps (4,096 a turn) about one of the level's axes, seen in
// glTF's: the change of axes is a rotation, so it is the same turn about
// that axis as the change takes it.
GltfQuaternion AxisTurn(const Vector3d& levelAxis, uint16_t steps) {
    const Vector3d axis = LevelToGltf(levelAxis);
    const double half = steps * std::numbers::pi / kAngleStepsPerTurn;
    const double sine = std::sin(half);
    return {axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half)};
}

// Ry x Rx x Rz in the level's axes, seen in glTF's.
GltfQuaternion GltfRotation(const MeshAngles& angles) {
    return Multiply(Multiply(AxisTurn({0, 1, 0}, angles.y), AxisTurn({1, 0, 0}, angles.x)),
                    AxisTurn({0, 0, 1}, angles.z));
}

std::array<double, 3> GltfTranslation(const Vector3d& t, double scale) {
    const Vector3d v = LevelToGltf(t);
    return {v.x * scale, v.y * scale, v.z * scale};
}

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
        if (meshes != nullptr && listMesh >= 0 && !slots.contains(listMesh) && meshes->GetMesh(listMesh, mesh) == 1) {
            slots.emplace(listMesh, found.size());
            found.push_back(mesh);
            names.push_back("Objeto:" + std::to_string(listMesh));
        }
    }
    const std::vector<ExportMesh> prepared = PrepareExportMeshes(level, found, names, options, pictures);
    std::vector<int> parts;
    for (int32_t listMesh : model.meshes) {
        const auto slot = slots.find(listMesh);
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
    if (frames == 0 || !record) {
        return;
    }
    const double rate = record->frameRate > 0 ? record->frameRate : 1;
    std::vector<float> times;
    const std::size_t parts = model.meshes.size();
    std::vector<std::vector<float>> rotations(parts);
    std::vector<float> rootTranslations;
    std::vector<GltfQuaternion> previous(parts, GltfQuaternion{0, 0, 0, 1});
    for (uint32_t f = 0; f < frames; ++f) {
        times.push_back(static_cast<float>(f * rate / kGameFramesPerSecond));
        const std::optional<AnimationFrame> frame = ModelFrame(library, model, animation, f);
        const std::vector<LocalTransform> locals = LocalTransforms(model, frame ? &*frame : nullptr);
        for (std::size_t part = 0; part < parts; ++part) {
            GltfQuaternion q = GltfRotation(locals[part].angles);
            // The shorter way round from the previous key, for interpolation.
            const GltfQuaternion& p = previous[part];
            if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0) {
                q = {-q[0], -q[1], -q[2], -q[3]};
            }
            previous[part] = q;
            rotations[part].insert(rotations[part].end(), q.begin(), q.end());
        }
        const auto t = GltfTranslation(locals[0].translation, scale);
        rootTranslations.insert(rootTranslations.end(), t.begin(), t.end());
    }
    std::vector<GltfChannel> channels{{0, GltfPath::Translation, std::move(rootTranslations)}};
    for (std::size_t part = 0; part < parts; ++part) {
        channels.push_back({static_cast<int>(part), GltfPath::Rotation, std::move(rotations[part])});
    }
    builder.AddAnimation("Animation " + std::to_string(animation), times, channels);
}

}  // namespace

tinygltf::Model BuildObjectModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                 const MoveableModel& model, const ExportOptions& options, Pictures* pictures) {
    std::optional<Pictures> own;
    Pictures& used = pictures != nullptr ? *pictures : own.emplace(level);
    GltfSceneBuilder builder(used);
    const std::vector<int> partMeshes = AddPartMeshes(builder, level, meshes, model, options, used);

    const std::optional<AnimationFrame> rest = ModelFrame(library, model, 0, 0);
    const std::vector<LocalTransform> locals = LocalTransforms(model, rest ? &*rest : nullptr);
    const std::vector<int32_t> parents = PartParents(model);
    const std::string name = "Moveable " + std::to_string(model.record.objectID);
    for (std::size_t part = 0; part < partMeshes.size(); ++part) {
        builder.AddNode({.name = name + " part " + std::to_string(part),
                         .mesh = partMeshes[part],
                         .translation = GltfTranslation(locals[part].translation, options.scale),
                         .rotation = GltfRotation(locals[part].angles),
                         .parent = parents[part]});
    }
    for (uint32_t a = 0; a < model.animationCount; ++a) {
        AddAnimation(builder, library, model, a, options.scale);
    }
    return builder.Finish(name);
}

void ExportObjectToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                        const MoveableModel& model, const std::filesystem::path& file, const ExportOptions& options,
                        Pictures* pictures) {
    if (options.format == ExportFormat::Obj) {
        throw ExportError("objects export as glTF only (glb or gltf)");
    }
    tinygltf::Model gltf = BuildObjectModel(level, meshes, library, model, options, pictures);
    if (options.format == ExportFormat::Glb) {
        SaveGlb(gltf, file);
        return;
    }
    if (!gltf.buffers.empty()) {
        gltf.buffers[0].uri = file.stem().string() + ".bin";
    }
    SaveGltf(gltf, file);
}

std::string ObjectFileStem(uint32_t objectID) {
    char stem[32];
    std::snprintf(stem, sizeof(stem), "moveable_%04u", objectID);
    return stem;
}
