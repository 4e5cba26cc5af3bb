#include "export/GltfWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Appends arrays to buffer 0, each in its own view starting on a 4-byte
// boundary, and describes them with accessors.
class BufferBuilder {
public:
    explicit BufferBuilder(tinygltf::Model& model) : model_(model) {
        if (model_.buffers.empty()) {
            model_.buffers.emplace_back();
        }
    }

    int AddView(const void* data, std::size_t bytes, int target) {
        return AppendBufferView(model_, data, bytes, target);
    }

    template <std::size_t N>
    int AddVectors(const std::vector<std::array<float, N>>& values, int type) {
        tinygltf::Accessor accessor;
        accessor.bufferView = AddView(values.data(), values.size() * sizeof(values[0]), TINYGLTF_TARGET_ARRAY_BUFFER);
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.count = values.size();
        accessor.type = type;
        return Push(std::move(accessor));
    }

    // Indices as 16-bit values when every one fits, else 32-bit.
    int AddIndices(const std::vector<uint32_t>& indices, std::size_t vertexCount) {
        tinygltf::Accessor accessor;
        if (vertexCount <= std::numeric_limits<uint16_t>::max()) {
            std::vector<uint16_t> narrow(indices.begin(), indices.end());
            accessor.bufferView = AddView(narrow.data(), narrow.size() * sizeof(uint16_t),
                                          TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        } else {
            accessor.bufferView = AddView(indices.data(), indices.size() * sizeof(uint32_t),
                                          TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        }
        accessor.count = indices.size();
        accessor.type = TINYGLTF_TYPE_SCALAR;
        return Push(std::move(accessor));
    }

    tinygltf::Accessor& Accessor(int index) { return model_.accessors[static_cast<std::size_t>(index)]; }

private:
    int Push(tinygltf::Accessor accessor) {
        model_.accessors.push_back(std::move(accessor));
        return static_cast<int>(model_.accessors.size()) - 1;
    }

    tinygltf::Model& model_;
};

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

void AddImages(tinygltf::Model& model, BufferBuilder& buffer, const ExportMesh& mesh,
               const std::vector<std::span<const uint8_t>>& pngs, const std::vector<std::string>& imageUris) {
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    if (!mesh.images.empty()) {
        model.samplers.push_back(sampler);
    }
    for (std::size_t i = 0; i < mesh.images.size(); ++i) {
        tinygltf::Image image;
        image.name = mesh.images[i].name;
        if (imageUris.empty()) {
            image.mimeType = "image/png";
            image.bufferView = buffer.AddView(pngs[i].data(), pngs[i].size(), 0);
        } else {
            image.uri = imageUris[i];
        }
        model.images.push_back(std::move(image));
        tinygltf::Texture texture;
        texture.sampler = 0;
        texture.source = static_cast<int>(i);
        model.textures.push_back(texture);
    }
}

void AddMaterials(tinygltf::Model& model, const ExportMesh& mesh) {
    for (const ExportMaterial& source : mesh.materials) {
        tinygltf::Material material;
        material.name = source.name;
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 1.0;
        if (source.image >= 0) {
            material.pbrMetallicRoughness.baseColorTexture.index = source.image;
        } else {
            material.pbrMetallicRoughness.baseColorFactor = {0.5, 0.5, 0.5, 1.0};
        }
        material.alphaMode = source.alphaMask ? "MASK" : "OPAQUE";
        material.alphaCutoff = 0.5;
        model.materials.push_back(std::move(material));
    }
}

void Check(bool written, const std::filesystem::path& file) {
    if (!written) {
        throw ExportError("cannot write " + file.string());
    }
}

}  // namespace

int AppendBufferView(tinygltf::Model& model, const void* data, std::size_t bytes, int target) {
    if (model.buffers.empty()) {
        model.buffers.emplace_back();
    }
    std::vector<unsigned char>& buffer = model.buffers[0].data;
    buffer.resize((buffer.size() + 3) / 4 * 4, 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* first = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), first, first + bytes);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size()) - 1;
}

tinygltf::Model BuildGltfModel(const ExportMesh& mesh, const std::vector<std::vector<uint8_t>>& pngs,
                               const std::vector<std::string>& imageUris) {
    return BuildGltfModel(mesh, std::vector<std::span<const uint8_t>>(pngs.begin(), pngs.end()), imageUris);
}

tinygltf::Model BuildGltfModel(const ExportMesh& mesh, const std::vector<std::span<const uint8_t>>& pngs,
                               const std::vector<std::string>& imageUris) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "tr4viewer export";
    BufferBuilder buffer(model);

    tinygltf::Mesh gltfMesh;
    gltfMesh.name = mesh.name;
    const int positions = buffer.AddVectors(mesh.positions, TINYGLTF_TYPE_VEC3);
    SetBounds(buffer.Accessor(positions), mesh.positions);
    const int normals = mesh.normals.empty() ? -1 : buffer.AddVectors(mesh.normals, TINYGLTF_TYPE_VEC3);
    const int texCoords = buffer.AddVectors(mesh.texCoords, TINYGLTF_TYPE_VEC2);
    for (const ExportPrimitive& source : mesh.primitives) {
        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = positions;
        if (normals >= 0) {
            primitive.attributes["NORMAL"] = normals;
        }
        primitive.attributes["TEXCOORD_0"] = texCoords;
        primitive.indices = buffer.AddIndices(source.indices, mesh.positions.size());
        primitive.material = source.material;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        gltfMesh.primitives.push_back(std::move(primitive));
    }
    model.meshes.push_back(std::move(gltfMesh));
    AddImages(model, buffer, mesh, pngs, imageUris);
    AddMaterials(model, mesh);

    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = 0;
    model.nodes.push_back(std::move(node));
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    model.scenes.push_back(std::move(scene));
    model.defaultScene = 0;
    return model;
}

void SaveGlb(const tinygltf::Model& model, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr);
    Check(out && writer.WriteGltfSceneToStream(&model, out, false, true), file);
    out.close();
    Check(!out.fail(), file);
}

void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file) {
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr);
    Check(writer.WriteGltfSceneToFile(&model, file.string(), false, false, true, false), file);
}
