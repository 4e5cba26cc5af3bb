// Meshes of an opened level turned into plain arrays that any file format
// can be written from: positions and normals in glTF's frame, texture
// coordinates, triangles grouped by material, and the pictures the materials
// show (whole texture pages, or one atlas of the areas the faces use).
//
// Damaged input: faces the viewer skips are left out, a missing page leaves
// its faces untextured; nothing is read outside the mesh or the level.
// Ownership: the results are plain values that share their pictures with
// the cache that made them. Threads: preparing reads the level only, and
// may run on several threads at a time with one shared picture cache.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportError.h"
#include "export/Pictures.h"
#include "model/Matrix4.h"

struct trLevel;
struct trMesh;

enum class ExportFormat { Glb, Gltf, Obj };

struct ExportOptions {
    ExportFormat format = ExportFormat::Glb;
    // Pack only the texture areas the faces use into one picture.
    bool atlas = false;
    // Metres per level unit: 1/512 is about life size.
    float scale = 1.0f / 512.0f;
};

struct ExportMaterial {
    std::string name;
    int image = -1;            // into ExportMesh::images; -1 untextured (the page is missing)
    bool alphaMask = false;    // the object texture asks for alpha testing
    bool doubleSided = false;  // seen from both sides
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
    // Empty, or one linear red, green, blue multiplier per position.
    std::vector<std::array<float, 3>> colours;
    std::vector<ExportPrimitive> primitives;
    std::vector<ExportMaterial> materials;
    std::vector<ExportImage> images;

    std::size_t TriangleCount() const;
};

// A face of a surface: its corners (3, or 4 for a rectangle split along its
// 0-2 diagonal) in the same order and seen from the same side as a mesh's
// face, each naming a vertex and the page texel it shows.
struct ExportFace {
    uint8_t cornerCount = 3;
    std::array<uint32_t, 4> vertices{};               // into ExportSurface::positions
    std::array<std::array<uint8_t, 2>, 4> texels{};  // x, y on the page
    uint32_t page = 0;
    bool alphaMask = false;
    bool doubleSided = false;
};

// Faces that are not a mesh record of the level (a room's): positions in
// the level's axes, unscaled, and optionally a colour per position. A face
// with a corner past the positions is left out.
struct ExportSurface {
    std::string name;
    std::vector<Vector3d> positions;
    std::vector<std::array<float, 3>> colours;  // empty, or one linear multiplier per position
    std::vector<ExportFace> faces;
};

// Converts a mesh of the level. Positions take the change of axes of
// geometry/Axes.h and the scale; every face keeps the side the viewer
// draws as its front. Faces the viewer skips (a vertex index or object
// texture out of range) are left out. A face whose page is missing goes to
// an untextured material. Throws ExportError when the atlas would exceed
// kMaxAtlasSide on a side.
ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name,
                             const ExportOptions& options);
// The same with the pictures of an export run: pages are converted once,
// and a picture whose PNG bytes the cache holds comes as those bytes, not
// composed again. A null cache is one of the mesh's own.
ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name, const ExportOptions& options,
                             Pictures* pictures);
// Several meshes converted together, as the parts of one object: with an
// atlas, one atlas holds the texture areas of them all and every mesh
// shows it. names[i] is the name of meshes[i].
std::vector<ExportMesh> PrepareExportMeshes(const trLevel& level, const std::vector<const trMesh*>& meshes,
                                            const std::vector<std::string>& names, const ExportOptions& options,
                                            Pictures& pictures);
// The same, followed by the surfaces (each named by its own name), all
// sharing one atlas.
std::vector<ExportMesh> PrepareExportMeshes(const trLevel& level, const std::vector<const trMesh*>& meshes,
                                            const std::vector<std::string>& names,
                                            const std::vector<ExportSurface>& surfaces, const ExportOptions& options,
                                            Pictures& pictures);
