// One glTF 2.0 model built up piece by piece: meshes with their materials
// and pictures, a tree of named nodes with translations and rotations, and
// animations of those nodes. Every writer of glTF files (one mesh, one
// object, a whole level) builds its model here and saves it with
// export/GltfWriter.h.
//
// Each picture (by what it shows) becomes one image and texture, and each
// material one glTF material, however many meshes use them; a mesh given
// once is written once and may be shown by many nodes.
//
// Ownership: the builder owns the model until Finish hands it over; it
// refers to the picture cache, which must outlive it. Threads: one builder
// is used by one thread (the cache it shares may be used by others).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <tiny_gltf.h>

#include "export/ExportMesh.h"
#include "export/GltfAxes.h"
#include "export/Pictures.h"

struct GltfNode {
    std::string name;
    int mesh = -1;  // from AddMesh; -1 shows none
    std::optional<std::array<double, 3>> translation;
    std::optional<GltfQuaternion> rotation;
    int parent = -1;  // an earlier node; -1 puts the node at the root of the scene
};

enum class GltfPath { Translation, Rotation };

// The keyed values of one node's translation (3 floats a key) or rotation
// (4 floats a key, x, y, z, w).
struct GltfChannel {
    int node = 0;
    GltfPath path = GltfPath::Rotation;
    std::vector<float> values;
};

class GltfSceneBuilder {
public:
    // With pictureUri empty, each picture's PNG bytes go into buffer 0 (for
    // .glb, or a .gltf whose .bin holds them). Otherwise an image refers to
    // the file pictureUri names, which the caller writes.
    explicit GltfSceneBuilder(Pictures& pictures,
                              std::function<std::string(const ExportImage&)> pictureUri = {});

    // Adds the mesh, one primitive per material with triangles, and its
    // materials and pictures where the model lacks them; returns its index,
    // or -1 when it has no triangle (glTF has no empty meshes).
    int AddMesh(const ExportMesh& mesh);

    // The mesh that shows the level's mesh number listMesh: prepare() makes
    // it on the first call for that number, and later calls return the same
    // index, so every node that shows a level mesh shares one copy. prepare
    // returns an ExportMesh or a reference to one.
    template <class Prepare>
    int LevelMesh(int32_t listMesh, Prepare&& prepare) {
        const auto found = levelMeshes_.find(listMesh);
        if (found != levelMeshes_.end()) {
            return found->second;
        }
        const ExportMesh& mesh = prepare();
        return levelMeshes_.emplace(listMesh, AddMesh(mesh)).first->second;
    }

    // Adds a node under its parent (after the parent's earlier children) or
    // at the root of the scene; returns its index.
    int AddNode(const GltfNode& node);

    // Adds an animation whose channels share the key times (seconds, rising),
    // interpolated linearly.
    void AddAnimation(const std::string& name, const std::vector<float>& times,
                      const std::vector<GltfChannel>& channels);

    // The model with one scene of the root nodes, named sceneName; buffer 0
    // is left out when nothing was put in it. The builder is done with then.
    tinygltf::Model Finish(const std::string& sceneName = {});

private:
    int AddView(const void* data, std::size_t bytes, int target);
    int AddAccessor(int view, int componentType, std::size_t count, int type);
    template <std::size_t N>
    int AddVectors(const std::vector<std::array<float, N>>& values, int type, int target);
    int AddIndices(const std::vector<uint32_t>& indices, std::size_t vertexCount);
    int Texture(const ExportImage& image);
    int Material(const ExportMesh& mesh, const ExportMaterial& material);

    Pictures& pictures_;
    std::function<std::string(const ExportImage&)> pictureUri_;
    tinygltf::Model model_;
    tinygltf::Scene scene_;
    std::map<PictureKey, int> textures_;
    std::map<std::tuple<std::string, int, bool, bool>, int> materials_;
    std::map<int32_t, int> levelMeshes_;
};
