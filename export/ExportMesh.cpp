#include "export/ExportMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "export/Atlas.h"
#include "export/GltfAxes.h"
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
    uint16_t vertex = 0;
    uint8_t x = 0;  // texel of the page
    uint8_t y = 0;
};

struct Triangle {
    std::array<Corner, 3> corners;
    uint32_t page = 0;
    bool alphaMask = false;
    std::size_t face = 0;  // the face it comes from
};

// The faces of a mesh as triangles, and each face's page rectangle.
struct MeshTriangles {
    std::vector<Triangle> triangles;
    std::vector<PageRect> faceRects;
};

template <std::size_t Corners>
PageRect FaceRect(const trObjectTexture& texture, uint32_t page) {
    PageRect rect{page, kPageSide, kPageSide, -1, -1};
    for (std::size_t c = 0; c < Corners; ++c) {
        rect.minX = std::min<int>(rect.minX, texture.corners[c].xPixel);
        rect.maxX = std::max<int>(rect.maxX, texture.corners[c].xPixel);
        rect.minY = std::min<int>(rect.minY, texture.corners[c].yPixel);
        rect.maxY = std::max<int>(rect.maxY, texture.corners[c].yPixel);
    }
    return rect;
}

template <class Face, std::size_t Corners, std::size_t Splits>
void AddFaces(const std::vector<Face>& faces, uint16_t pageMask,
              const std::array<std::array<int, 3>, Splits>& splits, const trMesh& mesh, const trLevel& level,
              MeshTriangles& out) {
    for (const Face& face : faces) {
        const trObjectTexture* texture = FindObjectTexture(face.texture, level);
        if (texture == nullptr || !IndicesInRange(face.indices, mesh)) {
            continue;
        }
        const uint32_t page = texture->tile & pageMask;
        const std::size_t faceIndex = out.faceRects.size();
        out.faceRects.push_back(FaceRect<Corners>(*texture, page));
        for (const std::array<int, 3>& split : splits) {
            Triangle triangle;
            triangle.page = page;
            triangle.alphaMask = IsAlphaTested(*texture);
            triangle.face = faceIndex;
            for (std::size_t k = 0; k < 3; ++k) {
                const int corner = split[static_cast<std::size_t>(kFrontOrder[k])];
                triangle.corners[k] = {face.indices[corner], texture->corners[corner].xPixel,
                                       texture->corners[corner].yPixel};
            }
            out.triangles.push_back(triangle);
        }
    }
}

MeshTriangles CollectTriangles(const trMesh& mesh, const trLevel& level) {
    constexpr std::array<std::array<int, 3>, 1> kTriangleSplit{{{0, 1, 2}}};
    MeshTriangles out;
    AddFaces<trTexturedQuad, 4>(mesh.texturedQuads, kQuadPageMask, kQuadTriangles, mesh, level, out);
    AddFaces<trTexturedTriangle, 3>(mesh.texturedTriangles, kTrianglePageMask, kTriangleSplit, mesh, level, out);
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

// A level vertex in glTF's frame, scaled. The products of 16-bit integers
// and a float are exact in double, so each coordinate is rounded once.
std::array<float, 3> GltfPosition(const trMeshVertex& v, float scale) {
    const Vector3d p = LevelToGltf({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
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
        const Vector3d v = LevelToGltf({static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z)});
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length == 0.0) {
            return {};
        }
        normals.push_back({static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                           static_cast<float>(v.z / length)});
    }
    return normals;
}

// Materials in the order the faces first use them; one per picture and
// alpha mode.
class MaterialTable {
public:
    int Find(int image, bool alphaMask, ExportMesh& out) {
        const auto [entry, added] = indices_.try_emplace({image, alphaMask}, static_cast<int>(out.materials.size()));
        if (added) {
            std::string name = image < 0 ? "untextured" : out.images[static_cast<std::size_t>(image)].name;
            out.materials.push_back({alphaMask ? name + " alpha-tested" : name, image, alphaMask});
            out.primitives.push_back({entry->second, {}});
        }
        return entry->second;
    }

private:
    std::map<std::pair<int, bool>, int> indices_;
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

// Fills out's vertices, primitives, materials and images from the mesh's
// triangles; atlas is null without one.
void AddTriangles(const trMesh& mesh, const MeshTriangles& faces, const SharedAtlas* atlas, std::size_t index,
                  const ExportOptions& options, Pictures& pictures, ExportMesh& out) {
    const std::vector<std::array<float, 3>> normals = GltfNormals(mesh);
    static const TexelMap kPageTexels;
    const TexelMap& texels = atlas != nullptr ? atlas->texels[index] : kPageTexels;
    MaterialTable materials;
    ImageTable images(pictures, atlas != nullptr ? &atlas->image : nullptr);
    std::unordered_map<uint64_t, uint32_t> vertexIndex;
    for (const Triangle& triangle : faces.triangles) {
        const int image = images.Find(triangle.page, out);
        const int material = materials.Find(image, triangle.alphaMask, out);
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
                out.positions.push_back(GltfPosition(mesh.vertices[corner.vertex], options.scale));
                out.texCoords.push_back({static_cast<float>(u) / static_cast<float>(width),
                                         static_cast<float>(v) / static_cast<float>(height)});
                if (!normals.empty()) {
                    out.normals.push_back(normals[corner.vertex]);
                }
            }
            out.primitives[static_cast<std::size_t>(material)].indices.push_back(entry->second);
        }
    }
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
    std::vector<MeshTriangles> faces;
    for (const trMesh* mesh : meshes) {
        faces.push_back(CollectTriangles(*mesh, level));
    }
    const SharedAtlas atlas = options.atlas ? BuildAtlas(faces, pictures) : SharedAtlas{};
    std::vector<ExportMesh> out(meshes.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        out[i].name = names.at(i);
        AddTriangles(*meshes[i], faces[i], options.atlas ? &atlas : nullptr, i, options, pictures, out[i]);
    }
    return out;
}
