#include "export/ExportMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "export/Atlas.h"
#include "geometry/Axes.h"
#include "geometry/FaceTexture.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"

namespace {

// glTF fronts are counter-clockwise in a right-handed frame, the viewer's
// clockwise in a left-handed one; the rotation into glTF's frame keeps
// what is seen, so each triangle's corners are taken in reverse.
constexpr std::array<int, 3> kFrontOrder{0, 2, 1};
// A quad is split along its 0-2 diagonal.
constexpr std::array<std::array<int, 3>, 2> kQuadTriangles{{{0, 1, 2}, {0, 2, 3}}};

struct Corner {
    uint32_t vertex = 0;
    uint8_t x = 0;  // texel of the page
    uint8_t y = 0;
};

struct Triangle {
    std::array<Corner, 3> corners;
    uint32_t page = 0;
    bool alphaMask = false;
    bool doubleSided = false;
    std::size_t face = 0;  // the face it comes from
};

// The faces of a mesh or a surface as triangles, each face's page
// rectangle, and the attributes of the vertices the corners name, in
// glTF's axes.
struct MeshTriangles {
    std::vector<Triangle> triangles;
    std::vector<PageRect> faceRects;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // empty, or one per position
    std::vector<std::array<float, 3>> colours;  // empty, or one per position
};

PageRect FaceRect(const ExportFace& face) {
    PageRect rect{face.page, kPageSide, kPageSide, -1, -1};
    for (std::size_t c = 0; c < face.cornerCount; ++c) {
        rect.minX = std::min<int>(rect.minX, face.texels[c][0]);
        rect.maxX = std::max<int>(rect.maxX, face.texels[c][0]);
        rect.minY = std::min<int>(rect.minY, face.texels[c][1]);
        rect.maxY = std::max<int>(rect.maxY, face.texels[c][1]);
    }
    return rect;
}

// Adds a face whose corners name vertices of out's positions.
void AddFace(const ExportFace& face, MeshTriangles& out) {
    constexpr std::array<std::array<int, 3>, 1> kTriangleSplit{{{0, 1, 2}}};
    const std::size_t faceIndex = out.faceRects.size();
    out.faceRects.push_back(FaceRect(face));
    const std::span<const std::array<int, 3>> splits =
        face.cornerCount == 4 ? std::span<const std::array<int, 3>>(kQuadTriangles) : kTriangleSplit;
    for (const std::array<int, 3>& split : splits) {
        Triangle triangle;
        triangle.page = face.page;
        triangle.alphaMask = face.alphaMask;
        triangle.doubleSided = face.doubleSided;
        triangle.face = faceIndex;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto corner = static_cast<std::size_t>(split[static_cast<std::size_t>(kFrontOrder[k])]);
            triangle.corners[k] = {face.vertices[corner], face.texels[corner][0], face.texels[corner][1]};
        }
        out.triangles.push_back(triangle);
    }
}

template <class Face, std::size_t Corners>
void AddMeshFaces(const std::vector<Face>& faces, uint16_t pageMask, const trMesh& mesh, const trLevel& level,
                  MeshTriangles& out) {
    for (const Face& face : faces) {
        const trObjectTexture* texture = FindObjectTexture(face.texture, level);
        if (texture == nullptr || !IndicesInRange(face.indices, mesh)) {
            continue;
        }
        ExportFace corners;
        corners.cornerCount = Corners;
        for (std::size_t c = 0; c < Corners; ++c) {
            corners.vertices[c] = face.indices[c];
            corners.texels[c] = {texture->corners[c].xPixel, texture->corners[c].yPixel};
        }
        corners.page = texture->tile & pageMask;
        corners.alphaMask = IsAlphaTested(*texture);
        AddFace(corners, out);
    }
}

// A point in level axes in glTF's frame, scaled. The products of integers
// of 16 bits (or a little more, for a room) and a float are exact in
// double, so each coordinate is rounded once.
std::array<float, 3> GltfPosition(const Vector3d& level, float scale) {
    const Vector3d p = GltfVector(level);
    return {static_cast<float>(p.x * scale), static_cast<float>(p.y * scale), static_cast<float>(p.z * scale)};
}

// The mesh's normals in glTF's frame, or none when it has light values
// instead, a different count, or a normal of length 0.
std::vector<std::array<float, 3>> GltfNormals(const trMesh& mesh) {
    std::vector<std::array<float, 3>> normals;
    if (mesh.normals.empty() || mesh.normals.size() != mesh.vertices.size()) {
        return normals;
    }
    for (const trMeshNormal& n : mesh.normals) {
        const Vector3d v = GltfVector({static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z)});
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length == 0.0) {
            return {};
        }
        normals.push_back({static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                           static_cast<float>(v.z / length)});
    }
    return normals;
}

MeshTriangles CollectTriangles(const trMesh& mesh, const trLevel& level, float scale) {
    MeshTriangles out;
    AddMeshFaces<trTexturedQuad, 4>(mesh.texturedQuads, kQuadPageMask, mesh, level, out);
    AddMeshFaces<trTexturedTriangle, 3>(mesh.texturedTriangles, kTrianglePageMask, mesh, level, out);
    for (const trMeshVertex& v : mesh.vertices) {
        out.positions.push_back(GltfPoint(v, scale));
    }
    out.normals = GltfNormals(mesh);
    return out;
}

MeshTriangles CollectTriangles(const ExportSurface& surface, float scale) {
    MeshTriangles out;
    for (const ExportFace& face : surface.faces) {
        const bool inRange = std::all_of(face.vertices.begin(), face.vertices.begin() + face.cornerCount,
                                         [&surface](uint32_t v) { return v < surface.positions.size(); });
        if (inRange && (face.cornerCount == 3 || face.cornerCount == 4)) {
            AddFace(face, out);
        }
    }
    for (const Vector3d& p : surface.positions) {
        out.positions.push_back(GltfPosition(p, scale));
    }
    if (surface.colours.size() == surface.positions.size()) {
        out.colours = surface.colours;
    }
    return out;
}

// Where a mesh's faces take their texels from: page texels as they are, or
// the face's rectangle in the atlas.
struct TexelMap {
    int width = kPageSide;
    int height = kPageSide;
    std::vector<int> faceOffsetX;  // added to a page texel, per face (atlas only)
    std::vector<int> faceOffsetY;
};

// One atlas for the faces of every mesh, whose pages the level holds.
struct SharedAtlas {
    std::vector<TexelMap> texels;  // per mesh
    std::optional<ExportImage> image;  // none when no face shows a page
};

// The rectangles go into the atlas sorted, so that meshes using the same
// rectangles in any order share one atlas.
SharedAtlas BuildAtlas(const std::vector<MeshTriangles>& meshes, Pictures& pictures) {
    std::vector<PageRect> rects;
    for (const MeshTriangles& faces : meshes) {
        rects.insert(rects.end(), faces.faceRects.begin(), faces.faceRects.end());
    }
    std::sort(rects.begin(), rects.end());
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    std::erase_if(rects, [&pictures](const PageRect& rect) { return pictures.Page(rect.page) == nullptr; });
    SharedAtlas atlas;
    if (rects.empty()) {
        atlas.texels.resize(meshes.size());
        return atlas;
    }
    const AtlasLayout layout = PackAtlas(rects, kAtlasGutter, kMaxAtlasSide);
    for (const MeshTriangles& faces : meshes) {
        TexelMap& map = atlas.texels.emplace_back();
        map.width = layout.width;
        map.height = layout.height;
        map.faceOffsetX.assign(faces.faceRects.size(), 0);
        map.faceOffsetY.assign(faces.faceRects.size(), 0);
        for (std::size_t face = 0; face < faces.faceRects.size(); ++face) {
            const auto found = std::lower_bound(rects.begin(), rects.end(), faces.faceRects[face]);
            if (found != rects.end() && *found == faces.faceRects[face]) {
                const auto r = static_cast<std::size_t>(found - rects.begin());
                map.faceOffsetX[face] = layout.x[r] - rects[r].minX;
                map.faceOffsetY[face] = layout.y[r] - rects[r].minY;
            }
        }
    }
    atlas.image = pictures.Image("atlas", AtlasKey(rects), [&] {
        std::vector<SharedPicture> pages;
        std::vector<const RgbaImage*> rectPages;
        for (const PageRect& rect : rects) {
            pages.push_back(pictures.Page(rect.page));
            rectPages.push_back(pages.back().get());
        }
        return std::make_shared<const RgbaImage>(ComposeAtlas(layout, rects, rectPages));
    });
    return atlas;
}

// Materials in the order the faces first use them; one per picture, alpha
// mode and sidedness.
class MaterialTable {
public:
    int Find(int image, bool alphaMask, bool doubleSided, ExportMesh& out) {
        const auto [entry, added] =
            indices_.try_emplace({image, alphaMask, doubleSided}, static_cast<int>(out.materials.size()));
        if (added) {
            std::string name = image < 0 ? "untextured" : out.images[static_cast<std::size_t>(image)].name;
            name += alphaMask ? " alpha-tested" : "";
            name += doubleSided ? " double-sided" : "";
            out.materials.push_back({name, image, alphaMask, doubleSided});
            out.primitives.push_back({entry->second, {}});
        }
        return entry->second;
    }

private:
    std::map<std::tuple<int, bool, bool>, int> indices_;
};

// The picture each triangle shows, as an index into out.images: the atlas
// or its page, added on first use; -1 for a missing page. Each page is
// looked up in the shared cache once per mesh.
class ImageTable {
public:
    ImageTable(Pictures& pictures, const std::optional<ExportImage>* atlas) : pictures_(pictures), atlas_(atlas) {}
    int Find(uint32_t page, ExportMesh& out) {
        const auto [entry, added] = pages_.try_emplace(page, -1);
        if (added) {
            if (SharedPicture picture = pictures_.Page(page)) {
                entry->second = Add(page, std::move(picture), out);
            }
        }
        return entry->second;
    }

private:
    int Add(uint32_t page, SharedPicture picture, ExportMesh& out) {
        if (atlas_ != nullptr && atlasImage_ >= 0) {
            return atlasImage_;
        }
        if (atlas_ != nullptr) {
            out.images.push_back(atlas_->value());
            atlasImage_ = static_cast<int>(out.images.size()) - 1;
            return atlasImage_;
        }
        out.images.push_back(
            pictures_.Image("page " + std::to_string(page), PageKey(page), [&picture] { return picture; }));
        return static_cast<int>(out.images.size()) - 1;
    }

    Pictures& pictures_;
    const std::optional<ExportImage>* atlas_;
    std::map<uint32_t, int> pages_;
    int atlasImage_ = -1;
};

// Fills out's vertices, primitives, materials and images from the
// triangles; atlas is null without one.
void AddTriangles(const MeshTriangles& faces, const SharedAtlas* atlas, std::size_t index, Pictures& pictures,
                  ExportMesh& out) {
    static const TexelMap kPageTexels;
    const TexelMap& texels = atlas != nullptr ? atlas->texels[index] : kPageTexels;
    MaterialTable materials;
    ImageTable images(pictures, atlas != nullptr ? &atlas->image : nullptr);
    std::unordered_map<uint64_t, uint32_t> vertexIndex;
    for (const Triangle& triangle : faces.triangles) {
        const int image = images.Find(triangle.page, out);
        const int material = materials.Find(image, triangle.alphaMask, triangle.doubleSided, out);
        const bool inAtlas = atlas != nullptr && image >= 0;
        const int offsetX = inAtlas ? texels.faceOffsetX[triangle.face] : 0;
        const int offsetY = inAtlas ? texels.faceOffsetY[triangle.face] : 0;
        const int width = inAtlas ? texels.width : kPageSide;
        const int height = inAtlas ? texels.height : kPageSide;
        for (const Corner& corner : triangle.corners) {
            const uint32_t u = static_cast<uint32_t>(corner.x + offsetX);
            const uint32_t v = static_cast<uint32_t>(corner.y + offsetY);
            const uint64_t key = uint64_t{corner.vertex} << 32 | uint64_t{u} << 16 | v;
            const auto [entry, added] = vertexIndex.try_emplace(key, static_cast<uint32_t>(out.positions.size()));
            if (added) {
                out.positions.push_back(faces.positions[corner.vertex]);
                out.texCoords.push_back({static_cast<float>(u) / static_cast<float>(width),
                                         static_cast<float>(v) / static_cast<float>(height)});
                if (!faces.normals.empty()) {
                    out.normals.push_back(faces.normals[corner.vertex]);
                }
                if (!faces.colours.empty()) {
                    out.colours.push_back(faces.colours[corner.vertex]);
                }
            }
            out.primitives[static_cast<std::size_t>(material)].indices.push_back(entry->second);
        }
    }
}

// Meshes from their triangles, named, sharing one atlas when asked for.
std::vector<ExportMesh> MakeMeshes(const std::vector<MeshTriangles>& faces, const std::vector<std::string>& names,
                                   const ExportOptions& options, Pictures& pictures) {
    const SharedAtlas atlas = options.atlas ? BuildAtlas(faces, pictures) : SharedAtlas{};
    std::vector<ExportMesh> out(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        out[i].name = names.at(i);
        AddTriangles(faces[i], options.atlas ? &atlas : nullptr, i, pictures, out[i]);
    }
    return out;
}

}  // namespace

std::size_t ExportMesh::TriangleCount() const {
    std::size_t count = 0;
    for (const ExportPrimitive& primitive : primitives) {
        count += primitive.indices.size() / 3;
    }
    return count;
}

ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name,
                             const ExportOptions& options) {
    return PrepareExportMesh(level, mesh, std::move(name), options, nullptr);
}

ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name, const ExportOptions& options,
                             Pictures* pictures) {
    std::optional<Pictures> own;
    if (pictures == nullptr) {
        pictures = &own.emplace(level);
    }
    return std::move(PrepareExportMeshes(level, {&mesh}, {std::move(name)}, options, *pictures).front());
}

std::vector<ExportMesh> PrepareExportMeshes(const trLevel& level, const std::vector<const trMesh*>& meshes,
                                            const std::vector<std::string>& names, const ExportOptions& options,
                                            Pictures& pictures) {
    return PrepareExportMeshes(level, meshes, names, {}, options, pictures);
}

std::vector<ExportMesh> PrepareExportMeshes(const trLevel& level, const std::vector<const trMesh*>& meshes,
                                            const std::vector<std::string>& names,
                                            const std::vector<ExportSurface>& surfaces, const ExportOptions& options,
                                            Pictures& pictures) {
    std::vector<MeshTriangles> faces;
    std::vector<std::string> allNames;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        faces.push_back(CollectTriangles(*meshes[i], level, options.scale));
        allNames.push_back(names.at(i));
    }
    for (const ExportSurface& surface : surfaces) {
        faces.push_back(CollectTriangles(surface, options.scale));
        allNames.push_back(surface.name);
    }
    return MakeMeshes(faces, allNames, options, pictures);
}
