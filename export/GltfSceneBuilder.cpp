/*
 * Builds one glTF model out of prepared meshes, nodes and animations, with every array and
 * embedded picture stored in a single buffer. Each array goes in through AddView and AddAccessor,
 * and each mesh's primitives take their materials and textures from two caches, textures_ (keyed
 * by picture key) and materials_, so meshes that show the same picture share it. AddNode links a
 * child into a parent that must already be there, so parents are added first. Finish is called
 * last: it moves the model out of the builder.
 */
#include "export/GltfSceneBuilder.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// glTF needs min and max on a POSITION accessor. Both start at the first position, so an empty
// array gives zeros. For example, (1, 2, 3) and (-1, 5, 0) give min (-1, 2, 0) and max (1, 5, 3).
void SetBounds(tinygltf::Accessor& accessor, const std::vector<std::array<float, 3>>& positions) {
    std::array<float, 3> low{}, high{};
    if (!positions.empty()) {
        low = high = positions.front();
    }
    for (const auto& p : positions) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    accessor.minValues.assign(low.begin(), low.end());
    accessor.maxValues.assign(high.begin(), high.end());
}

// One sampler serves every texture as index 0. Clamping keeps texels at a picture's edge from
// being blended with the opposite edge.
tinygltf::Sampler PictureSampler() {
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    return sampler;
}

const char* PathName(GltfPath path) { return path == GltfPath::Translation ? "translation" : "rotation"; }

// A translation key is 3 floats and a rotation key is a quaternion of 4.
int PathType(GltfPath path) { return path == GltfPath::Translation ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_VEC4; }

}  // namespace

GltfSceneBuilder::GltfSceneBuilder(Pictures& pictures, std::function<std::string(const ExportImage&)> pictureUri)
    : pictures_(pictures), pictureUri_(std::move(pictureUri)) {
    model_.asset.version = "2.0";
    model_.asset.generator = "tr4viewer export";
    // Buffer 0 exists from the start, so AddView always has a buffer to append to. Finish drops it
    // if nothing was written.
    model_.buffers.emplace_back();
}

int GltfSceneBuilder::AddView(const void* data, std::size_t bytes, int target) {
    std::vector<unsigned char>& buffer = model_.buffers[0].data;
    // Each view starts on a multiple of 4 bytes, so float and 32-bit accessors are aligned. For
    // example, a buffer of 6 bytes is padded to 8 before the next view.
    buffer.resize((buffer.size() + 3) / 4 * 4, 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* first = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), first, first + bytes);
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size()) - 1;
}

int GltfSceneBuilder::AddAccessor(int view, int componentType, std::size_t count, int type) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = componentType;
    accessor.count = count;
    accessor.type = type;
    model_.accessors.push_back(std::move(accessor));
    return static_cast<int>(model_.accessors.size()) - 1;
}

template <std::size_t N>
int GltfSceneBuilder::AddVectors(const std::vector<std::array<float, N>>& values, int type, int target) {
    // sizeof(values[0]) is N floats, so the accessor count is the number of vectors, not of
    // floats.
    const int view = AddView(values.data(), values.size() * sizeof(values[0]), target);
    return AddAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, values.size(), type);
}

// Indices as 16-bit values when every one fits, else 32-bit.
int GltfSceneBuilder::AddIndices(const std::vector<uint32_t>& indices, std::size_t vertexCount) {
    // The test uses the vertex count, not the largest index. Every index is below the count, so up
    // to 65535 vertices all indices fit in 16 bits.
    if (vertexCount <= std::numeric_limits<uint16_t>::max()) {
        const std::vector<uint16_t> narrow(indices.begin(), indices.end());
        const int view = AddView(narrow.data(), narrow.size() * sizeof(uint16_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        return AddAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, indices.size(), TINYGLTF_TYPE_SCALAR);
    }
    const int view = AddView(indices.data(), indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    return AddAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, indices.size(), TINYGLTF_TYPE_SCALAR);
}

// Each picture is stored once per model, found again by its key. With a URI function it is
// referenced by name; otherwise its PNG bytes go into the buffer as a view with no target.
int GltfSceneBuilder::Texture(const ExportImage& picture) {
    const auto found = textures_.find(picture.key);
    if (found != textures_.end()) {
        return found->second;
    }
    if (model_.samplers.empty()) {
        model_.samplers.push_back(PictureSampler());
    }
    tinygltf::Image image;
    image.name = picture.name;
    if (pictureUri_) {
        image.uri = pictureUri_(picture);
    } else {
        const PngBytes png = pictures_.Png(picture);
        image.mimeType = "image/png";
        image.bufferView = AddView(png->data(), png->size(), 0);
    }
    model_.images.push_back(std::move(image));
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = static_cast<int>(model_.images.size()) - 1;
    model_.textures.push_back(texture);
    return textures_.emplace(picture.key, static_cast<int>(model_.textures.size()) - 1).first->second;
}

int GltfSceneBuilder::Material(const ExportMesh& mesh, const ExportMaterial& source) {
    // The key includes the name, so materials from different meshes are merged only when name,
    // texture, alpha mode and sidedness all match.
    const int texture = source.image >= 0 ? Texture(mesh.images.at(static_cast<std::size_t>(source.image))) : -1;
    const auto [entry, added] = materials_.try_emplace({source.name, texture, source.alphaMask, source.doubleSided},
                                                       static_cast<int>(model_.materials.size()));
    if (!added) {
        return entry->second;
    }
    tinygltf::Material material;
    material.name = source.name;
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    if (texture >= 0) {
        material.pbrMetallicRoughness.baseColorTexture.index = texture;
    } else {
        // A material with no picture is drawn in mid grey.
        material.pbrMetallicRoughness.baseColorFactor = {0.5, 0.5, 0.5, 1.0};
    }
    material.alphaMode = source.alphaMask ? "MASK" : "OPAQUE";
    // glTF reads the cutoff only in MASK mode.
    material.alphaCutoff = 0.5;
    material.doubleSided = source.doubleSided;
    model_.materials.push_back(std::move(material));
    return entry->second;
}

int GltfSceneBuilder::AddMesh(const ExportMesh& mesh) {
    // A mesh with no triangles writes nothing and returns -1, so no empty glTF mesh is made.
    if (mesh.TriangleCount() == 0) {
        return -1;
    }
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = mesh.name;
    std::map<std::string, int> attributes;
    attributes["POSITION"] = AddVectors(mesh.positions, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    // The POSITION accessor was just added, so its index is looked up and given its bounds before
    // any other accessor is appended.
    SetBounds(model_.accessors[static_cast<std::size_t>(attributes["POSITION"])], mesh.positions);
    if (!mesh.normals.empty()) {
        attributes["NORMAL"] = AddVectors(mesh.normals, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    attributes["TEXCOORD_0"] = AddVectors(mesh.texCoords, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (!mesh.colours.empty()) {
        attributes["COLOR_0"] = AddVectors(mesh.colours, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    for (const ExportPrimitive& source : mesh.primitives) {
        if (source.indices.empty()) {
            continue;
        }
        tinygltf::Primitive primitive;
        // All primitives of a mesh share the same attribute accessors and differ only in their
        // index accessor and material.
        primitive.attributes = attributes;
        primitive.indices = AddIndices(source.indices, mesh.positions.size());
        primitive.material = Material(mesh, mesh.materials.at(static_cast<std::size_t>(source.material)));
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        gltfMesh.primitives.push_back(std::move(primitive));
    }
    model_.meshes.push_back(std::move(gltfMesh));
    return static_cast<int>(model_.meshes.size()) - 1;
}

int GltfSceneBuilder::AddNode(const GltfNode& source) {
    tinygltf::Node node;
    node.name = source.name;
    node.mesh = source.mesh;
    if (source.translation) {
        node.translation.assign(source.translation->begin(), source.translation->end());
    }
    if (source.rotation) {
        node.rotation.assign(source.rotation->begin(), source.rotation->end());
    }
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(node));
    // The parent index must name a node that is already there; otherwise at() throws. Nodes
    // without a parent become roots of the scene.
    if (source.parent >= 0) {
        model_.nodes.at(static_cast<std::size_t>(source.parent)).children.push_back(index);
    } else {
        scene_.nodes.push_back(index);
    }
    return index;
}

void GltfSceneBuilder::AddAnimation(const std::string& name, const std::vector<float>& times,
                                    const std::vector<GltfChannel>& channels) {
    // Without keyframes no animation is added, even if channels were given.
    if (times.empty()) {
        return;
    }
    tinygltf::Animation animation;
    animation.name = name;
    const int input = AddAccessor(AddView(times.data(), times.size() * sizeof(float), 0), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                  times.size(), TINYGLTF_TYPE_SCALAR);
    // front() and back() are used as min and max, so times must be ascending. The one time
    // accessor is shared by every channel.
    model_.accessors[static_cast<std::size_t>(input)].minValues = {times.front()};
    model_.accessors[static_cast<std::size_t>(input)].maxValues = {times.back()};
    for (const GltfChannel& source : channels) {
        tinygltf::AnimationSampler sampler;
        sampler.input = input;
        // The output count is the number of times, so values must hold 3 floats per time for a
        // translation and 4 for a rotation. For example, 10 times of rotation need 40 floats.
        sampler.output = AddAccessor(AddView(source.values.data(), source.values.size() * sizeof(float), 0),
                                     TINYGLTF_COMPONENT_TYPE_FLOAT, times.size(), PathType(source.path));
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(std::move(sampler));
        tinygltf::AnimationChannel channel;
        channel.sampler = static_cast<int>(animation.samplers.size()) - 1;
        channel.target_node = source.node;
        channel.target_path = PathName(source.path);
        animation.channels.push_back(std::move(channel));
    }
    model_.animations.push_back(std::move(animation));
}

tinygltf::Model GltfSceneBuilder::Finish(const std::string& sceneName) {
    scene_.name = sceneName;
    model_.scenes = {std::move(scene_)};
    model_.defaultScene = 0;
    // A buffer of zero bytes is not valid glTF, so an unused buffer is removed.
    if (model_.buffers[0].data.empty()) {
        model_.buffers.clear();
    }
    return std::move(model_);
}
