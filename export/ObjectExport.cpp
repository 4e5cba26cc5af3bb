#include "export/ObjectExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "export/GltfWriter.h"
#include "export/Png.h"
#include "level/Lista_Mesh.h"
#include "model/Pose.h"
#include "model/Skeleton.h"

namespace {

constexpr double kGameFramesPerSecond = 30.0;

using Quaternion = std::array<double, 4>;  // x, y, z, w as glTF orders them

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A turn of steps (4,096 a turn) about one axis; sign -1 reverses it.
Quaternion AxisTurn(int axis, uint16_t steps, double sign) {
    const double half = sign * steps * std::numbers::pi / kAngleStepsPerTurn;
    Quaternion q{0.0, 0.0, 0.0, std::cos(half)};
    q[static_cast<std::size_t>(axis)] = std::sin(half);
    return q;
}

// Ry x Rx x Rz in the level's axes, seen in glTF's: the change of axes is a
// half turn about x, under which turns about y and z reverse.
Quaternion GltfRotation(const MeshAngles& angles) {
    return Multiply(Multiply(AxisTurn(1, angles.y, -1.0), AxisTurn(0, angles.x, 1.0)), AxisTurn(2, angles.z, -1.0));
}

std::array<double, 3> GltfTranslation(const Vector3d& t, double scale) {
    return {t.x * scale, -t.y * scale, -t.z * scale};
}

// The pictures of the file, each written once (image and texture) however
// many parts show it: the parts of an object mostly share their pages.
class SharedPictures {
public:
    // The texture of picture in into: added, PNG and all, the first time an
    // equal picture of the same name comes; sampler is the one to use then.
    int TextureOf(tinygltf::Model& into, const ExportImage& picture, const tinygltf::Sampler& sampler) {
        for (const Known& known : known_) {
            if (known.name == picture.name && known.picture.width == picture.picture.width &&
                known.picture.height == picture.picture.height && known.picture.pixels == picture.picture.pixels) {
                return known.texture;
            }
        }
        const std::vector<uint8_t> png = EncodePng(picture.picture);
        tinygltf::Image image;
        image.name = picture.name;
        image.mimeType = "image/png";
        image.bufferView = AppendBufferView(into, png.data(), png.size());
        into.images.push_back(std::move(image));
        tinygltf::Texture texture;
        texture.source = static_cast<int>(into.images.size()) - 1;
        texture.sampler = SamplerOf(into, sampler);
        into.textures.push_back(texture);
        known_.push_back({picture.name, picture.picture, static_cast<int>(into.textures.size()) - 1});
        return known_.back().texture;
    }

private:
    struct Known {
        std::string name;
        RgbaImage picture;
        int texture = -1;
    };

    static int SamplerOf(tinygltf::Model& into, const tinygltf::Sampler& sampler) {
        const auto found = std::find(into.samplers.begin(), into.samplers.end(), sampler);
        if (found != into.samplers.end()) {
            return static_cast<int>(found - into.samplers.begin());
        }
        into.samplers.push_back(sampler);
        return static_cast<int>(into.samplers.size()) - 1;
    }

    std::vector<Known> known_;
};

// The material's index in into, added when into has no equal one.
int SharedMaterial(tinygltf::Model& into, const tinygltf::Material& material) {
    const auto found = std::find(into.materials.begin(), into.materials.end(), material);
    if (found != into.materials.end()) {
        return static_cast<int>(found - into.materials.begin());
    }
    into.materials.push_back(material);
    return static_cast<int>(into.materials.size()) - 1;
}

// Appends the one mesh of a single-mesh model (made with image URIs, so its
// buffer holds no pictures) to into, with its views and accessors; its
// pictures and materials are shared with the parts before. Returns the mesh's
// index in into.
int AppendMesh(tinygltf::Model& into, const tinygltf::Model& from, const ExportMesh& prepared,
               SharedPictures& pictures) {
    std::vector<unsigned char>& buffer = into.buffers[0].data;
    buffer.resize((buffer.size() + 3) / 4 * 4, 0);
    const std::size_t base = buffer.size();
    buffer.insert(buffer.end(), from.buffers[0].data.begin(), from.buffers[0].data.end());
    const int views = static_cast<int>(into.bufferViews.size());
    const int accessors = static_cast<int>(into.accessors.size());
    for (tinygltf::BufferView view : from.bufferViews) {
        view.byteOffset += base;
        into.bufferViews.push_back(std::move(view));
    }
    for (tinygltf::Accessor accessor : from.accessors) {
        accessor.bufferView += views;
        into.accessors.push_back(std::move(accessor));
    }
    // from's texture i shows prepared's picture i.
    std::vector<int> textures;
    for (std::size_t i = 0; i < from.textures.size(); ++i) {
        const tinygltf::Texture& texture = from.textures[i];
        const tinygltf::Sampler sampler =
            texture.sampler >= 0 ? from.samplers.at(static_cast<std::size_t>(texture.sampler)) : tinygltf::Sampler{};
        textures.push_back(pictures.TextureOf(into, prepared.images.at(static_cast<std::size_t>(texture.source)), sampler));
    }
    std::vector<int> materials;
    for (tinygltf::Material material : from.materials) {
        int& texture = material.pbrMetallicRoughness.baseColorTexture.index;
        if (texture >= 0) {
            texture = textures.at(static_cast<std::size_t>(texture));
        }
        materials.push_back(SharedMaterial(into, material));
    }
    tinygltf::Mesh mesh = from.meshes.at(0);
    for (tinygltf::Primitive& primitive : mesh.primitives) {
        for (auto& [name, accessor] : primitive.attributes) {
            accessor += accessors;
        }
        primitive.indices += accessors;
        if (primitive.material >= 0) {
            primitive.material = materials.at(static_cast<std::size_t>(primitive.material));
        }
    }
    into.meshes.push_back(std::move(mesh));
    return static_cast<int>(into.meshes.size()) - 1;
}

// Float data in its own view of buffer 0 (no target: animation data).
int AddFloats(tinygltf::Model& model, const std::vector<float>& values, int type, std::size_t count) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AppendBufferView(model, values.data(), values.size() * sizeof(float));
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = count;
    accessor.type = type;
    model.accessors.push_back(std::move(accessor));
    return static_cast<int>(model.accessors.size()) - 1;
}

// The glTF mesh index of each part (-1: none), converting each list mesh once.
std::vector<int> AddPartMeshes(tinygltf::Model& gltf, const trLevel& level, const Lista_Mesh* meshes,
                               const MoveableModel& model, const ExportOptions& options) {
    std::map<int32_t, int> converted;
    SharedPictures pictures;
    std::vector<int> parts;
    for (int32_t listMesh : model.meshes) {
        trMesh* mesh = nullptr;
        if (meshes == nullptr || listMesh < 0 || meshes->GetMesh(listMesh, mesh) != 1) {
            parts.push_back(-1);
            continue;
        }
        auto found = converted.find(listMesh);
        if (found == converted.end()) {
            const ExportMesh prepared = PrepareExportMesh(level, *mesh, "Objeto:" + std::to_string(listMesh), options);
            int index = -1;
            if (prepared.TriangleCount() > 0) {
                // Pictures by reference here: AppendMesh writes each one once.
                const std::vector<std::string> placeholders(prepared.images.size());
                index = AppendMesh(gltf, BuildGltfModel(prepared, std::vector<std::span<const uint8_t>>{}, placeholders),
                                   prepared, pictures);
            }
            found = converted.emplace(listMesh, index).first;
        }
        parts.push_back(found->second);
    }
    return parts;
}

void SetNodePose(tinygltf::Node& node, const LocalTransform& local, double scale) {
    const auto t = GltfTranslation(local.translation, scale);
    node.translation.assign(t.begin(), t.end());
    const Quaternion q = GltfRotation(local.angles);
    node.rotation.assign(q.begin(), q.end());
}

void AddAnimation(tinygltf::Model& gltf, const ObjectLibrary& library, const MoveableModel& model, uint32_t animation,
                  double scale) {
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
    std::vector<Quaternion> previous(parts, Quaternion{0, 0, 0, 1});
    for (uint32_t f = 0; f < frames; ++f) {
        times.push_back(static_cast<float>(f * rate / kGameFramesPerSecond));
        const std::optional<AnimationFrame> frame = ModelFrame(library, model, animation, f);
        const std::vector<LocalTransform> locals = LocalTransforms(model, frame ? &*frame : nullptr);
        for (std::size_t part = 0; part < parts; ++part) {
            Quaternion q = GltfRotation(locals[part].angles);
            // The shorter way round from the previous key, for interpolation.
            const Quaternion& p = previous[part];
            if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0) {
                q = {-q[0], -q[1], -q[2], -q[3]};
            }
            previous[part] = q;
            rotations[part].insert(rotations[part].end(), q.begin(), q.end());
        }
        const auto t = GltfTranslation(locals[0].translation, scale);
        rootTranslations.insert(rootTranslations.end(), t.begin(), t.end());
    }
    tinygltf::Animation out;
    out.name = "Animation " + std::to_string(animation);
    const int input = AddFloats(gltf, times, TINYGLTF_TYPE_SCALAR, times.size());
    gltf.accessors[static_cast<std::size_t>(input)].minValues = {times.front()};
    gltf.accessors[static_cast<std::size_t>(input)].maxValues = {times.back()};
    const auto addChannel = [&](int node, const char* path, const std::vector<float>& values, int type) {
        tinygltf::AnimationSampler sampler;
        sampler.input = input;
        sampler.output = AddFloats(gltf, values, type, times.size());
        sampler.interpolation = "LINEAR";
        out.samplers.push_back(std::move(sampler));
        tinygltf::AnimationChannel channel;
        channel.sampler = static_cast<int>(out.samplers.size()) - 1;
        channel.target_node = node;
        channel.target_path = path;
        out.channels.push_back(std::move(channel));
    };
    addChannel(0, "translation", rootTranslations, TINYGLTF_TYPE_VEC3);
    for (std::size_t part = 0; part < parts; ++part) {
        addChannel(static_cast<int>(part), "rotation", rotations[part], TINYGLTF_TYPE_VEC4);
    }
    gltf.animations.push_back(std::move(out));
}

}  // namespace

tinygltf::Model BuildObjectModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                 const MoveableModel& model, const ExportOptions& options) {
    tinygltf::Model gltf;
    gltf.asset.version = "2.0";
    gltf.asset.generator = "tr4viewer export";
    gltf.buffers.emplace_back();
    const std::vector<int> partMeshes = AddPartMeshes(gltf, level, meshes, model, options);

    const std::optional<AnimationFrame> rest = ModelFrame(library, model, 0, 0);
    const std::vector<LocalTransform> locals = LocalTransforms(model, rest ? &*rest : nullptr);
    const std::vector<int32_t> parents = PartParents(model);
    const std::string name = "Moveable " + std::to_string(model.record.objectID);
    for (std::size_t part = 0; part < partMeshes.size(); ++part) {
        tinygltf::Node node;
        node.name = name + " part " + std::to_string(part);
        node.mesh = partMeshes[part];
        SetNodePose(node, locals[part], options.scale);
        gltf.nodes.push_back(std::move(node));
        if (parents[part] >= 0) {
            gltf.nodes[static_cast<std::size_t>(parents[part])].children.push_back(static_cast<int>(part));
        }
    }
    for (uint32_t a = 0; a < model.animationCount; ++a) {
        AddAnimation(gltf, library, model, a, options.scale);
    }
    tinygltf::Scene scene;
    scene.name = name;
    if (!gltf.nodes.empty()) {
        scene.nodes.push_back(0);
    }
    gltf.scenes.push_back(std::move(scene));
    gltf.defaultScene = 0;
    if (gltf.buffers[0].data.empty()) {
        gltf.buffers.clear();
    }
    return gltf;
}

void ExportObjectToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                        const MoveableModel& model, const std::filesystem::path& file, const ExportOptions& options) {
    if (options.format == ExportFormat::Obj) {
        throw ExportError("objects export as glTF only (glb or gltf)");
    }
    tinygltf::Model gltf = BuildObjectModel(level, meshes, library, model, options);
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
