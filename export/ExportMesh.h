// One mesh of an opened level turned into plain arrays that any file format
// can be written from: positions and normals in glTF's frame, texture
// coordinates, triangles grouped by material, and the pictures the materials
// show (whole texture pages, or one atlas of the areas the faces use).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct trLevel;
struct trMesh;
class PictureCache;

enum class ExportFormat { Glb, Gltf, Obj };

struct ExportOptions {
    ExportFormat format = ExportFormat::Glb;
    // Pack only the texture areas the faces use into one picture.
    bool atlas = false;
    // Metres per level unit: 1/512 is about life size.
    float scale = 1.0f / 512.0f;
};

// A failure to export one mesh; the message says why in one line.
struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Red, green, blue, alpha bytes per pixel, rows from the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

struct ExportImage {
    std::string name;  // "page 3" or "atlas"; also the file name suffix
    RgbaImage picture;  // empty when png is given
    // The picture as PNG bytes, when a picture cache already holds them.
    std::shared_ptr<const std::vector<uint8_t>> png;
    // What the picture shows, the same for every mesh of the level that
    // shows the same texels ("page 3", or the atlas's rectangles); the key
    // under which a picture cache keeps its PNG bytes.
    std::string key;
};

struct ExportMaterial {
    std::string name;
    int image = -1;          // into ExportMesh::images; -1 untextured (the page is missing)
    bool alphaMask = false;  // the object texture asks for alpha testing
};

// Triangles of one material: three indices per triangle into the mesh's
// vertex arrays, counter-clockwise seen from the side the viewer shows.
struct ExportPrimitive {
    int material = 0;
    std::vector<uint32_t> indices;
};

struct ExportMesh {
    std::string name;  // "Objeto:12 moveable 0 part 3"
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // empty, or one unit vector per position
    // (0, 0) is the picture's top left corner, as glTF has it.
    std::vector<std::array<float, 2>> texCoords;
    std::vector<ExportPrimitive> primitives;
    std::vector<ExportMaterial> materials;
    std::vector<ExportImage> images;

    std::size_t TriangleCount() const;
};

// The atlas is at most this many texels on a side.
constexpr int kMaxAtlasSide = 4096;
// Texels of repeated edge around each rectangle of the atlas.
constexpr int kAtlasGutter = 2;

// Converts a mesh of the level. A level vertex (x, y, z) becomes
// (x, -y, -z) x scale, a rotation, so nothing is mirrored; every face keeps
// the side the viewer draws as its front. Faces the viewer skips (a vertex
// index or object texture out of range) are left out. A face whose page is
// missing goes to an untextured material. Throws ExportError when the
// atlas would exceed kMaxAtlasSide on a side.
ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name,
                             const ExportOptions& options);
// The same with pages shared by the meshes of an export run: a picture
// whose PNG bytes the cache holds comes as those bytes, not composed again.
ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name, const ExportOptions& options,
                             PictureCache* cache);

// The texture page with that number as an RGBA picture of 256 x 256, from
// the level's 32-bit tiles; false when the level holds no such whole tile.
bool ReadPagePicture(const trLevel& level, uint32_t page, RgbaImage& picture);
