#include "export/ExportMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "export/Atlas.h"
#include "export/PictureCache.h"
#include "geometry/FaceTexture.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"

namespace {

constexpr int kPageSide = 256;
constexpr std::size_t kPageBytes = kPageSide * kPageSide * 4;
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

// Pictures of the pages the faces use, read once each (or once per export
// run, through a picture cache); null for a page the level does not hold.
class PageCache {
public:
    PageCache(const trLevel& level, PictureCache* shared) : level_(level), shared_(shared) {}
    const RgbaImage* Find(uint32_t page) {
        auto [entry, added] = pages_.try_emplace(page);
        if (added && shared_ != nullptr) {
            entry->second = shared_->Page(page);
        } else if (added) {
            auto picture = std::make_shared<RgbaImage>();
            if (ReadPagePicture(level_, page, *picture)) {
                entry->second = std::move(picture);
            }
        }
        return entry->second.get();
    }
    PictureCache* Shared() const { return shared_; }

private:
    const trLevel& level_;
    PictureCache* shared_;
    std::map<uint32_t, std::shared_ptr<const RgbaImage>> pages_;
};

// The picture named key: the PNG bytes the cache holds, or the picture
// made by compose.
template <class Compose>
ExportImage MakeImage(std::string name, std::string key, PictureCache* cache, Compose compose) {
    ExportImage image;
    image.name = std::move(name);
    image.png = cache != nullptr ? cache->FindPng(key) : nullptr;
    if (image.png == nullptr) {
        image.picture = compose();
    }
    image.key = std::move(key);
    return image;
}

// The atlas's rectangles, in the order they are packed, as a key: the
// same key is the same atlas.
std::string AtlasKey(const std::vector<PageRect>& rects) {
    std::string key = "atlas";
    for (const PageRect& rect : rects) {
        for (const int value : {static_cast<int>(rect.page), rect.minX, rect.minY, rect.maxX, rect.maxY}) {
            key += ' ';
            key += std::to_string(value);
        }
    }
    return key;
}

// Where each face's texels go: page texels as they are, or the face's
// rectangle in the atlas.
struct TexelMap {
    int width = kPageSide;
    int height = kPageSide;
    std::vector<int> faceOffsetX;  // added to a page texel, per face (atlas only)
    std::vector<int> faceOffsetY;
};

// The rectangles go into the atlas sorted, so that meshes using the same
// rectangles in any order share one atlas.
TexelMap BuildAtlas(const MeshTriangles& faces, PageCache& pages, ExportMesh& out) {
    std::vector<PageRect> rects;
    for (const Triangle& triangle : faces.triangles) {
        if (pages.Find(triangle.page) != nullptr) {
            rects.push_back(faces.faceRects[triangle.face]);
        }
    }
    std::sort(rects.begin(), rects.end());
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    TexelMap map;
    map.faceOffsetX.assign(faces.faceRects.size(), 0);
    map.faceOffsetY.assign(faces.faceRects.size(), 0);
    if (rects.empty()) {
        return map;
    }
    const AtlasLayout layout = PackAtlas(rects, kAtlasGutter, kMaxAtlasSide);
    map.width = layout.width;
    map.height = layout.height;
    for (std::size_t face = 0; face < faces.faceRects.size(); ++face) {
        const auto found = std::lower_bound(rects.begin(), rects.end(), faces.faceRects[face]);
        if (found != rects.end() && *found == faces.faceRects[face]) {
            const auto r = static_cast<std::size_t>(found - rects.begin());
            map.faceOffsetX[face] = layout.x[r] - rects[r].minX;
            map.faceOffsetY[face] = layout.y[r] - rects[r].minY;
        }
    }
    out.images.push_back(MakeImage("atlas", AtlasKey(rects), pages.Shared(), [&] {
        std::vector<const RgbaImage*> rectPages;
        for (const PageRect& rect : rects) {
            rectPages.push_back(pages.Find(rect.page));
        }
        return ComposeAtlas(layout, rects, rectPages);
    }));
    return map;
}

// Level (x, y, z) to glTF (x, -y, -z); the negations are made on the
// integers, so the results before scaling are exact.
std::array<float, 3> Rotate(const trMeshVertex& v, float scale) {
    return {static_cast<float>(v.x) * scale, static_cast<float>(-static_cast<int32_t>(v.y)) * scale,
            static_cast<float>(-static_cast<int32_t>(v.z)) * scale};
}

// The mesh's normals rotated like the positions, or none when it has light
// values instead, a different count, or a normal of length 0.
std::vector<std::array<float, 3>> RotatedNormals(const trMesh& mesh) {
    std::vector<std::array<float, 3>> normals;
    if (mesh.normals.empty() || mesh.normals.size() != mesh.vertices.size()) {
        return normals;
    }
    for (const trMeshNormal& n : mesh.normals) {
        const double x = n.x;
        const double y = -static_cast<double>(n.y);
        const double z = -static_cast<double>(n.z);
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length == 0.0) {
            return {};
        }
        normals.push_back({static_cast<float>(x / length), static_cast<float>(y / length),
                           static_cast<float>(z / length)});
    }
    return normals;
}

// Materials in the order the faces first use them; one per picture and
// alpha mode.
class MaterialTable {
public:
    int Find(int image, bool alphaMask, const std::string& imageName, ExportMesh& out) {
        const auto [entry, added] = indices_.try_emplace({image, alphaMask}, static_cast<int>(out.materials.size()));
        if (added) {
            std::string name = image < 0 ? "untextured" : imageName;
            out.materials.push_back({alphaMask ? name + " alpha-tested" : name, image, alphaMask});
            out.primitives.push_back({entry->second, {}});
        }
        return entry->second;
    }

private:
    std::map<std::pair<int, bool>, int> indices_;
};

}  // namespace

std::size_t ExportMesh::TriangleCount() const {
    std::size_t count = 0;
    for (const ExportPrimitive& primitive : primitives) {
        count += primitive.indices.size() / 3;
    }
    return count;
}

bool ReadPagePicture(const trLevel& level, uint32_t page, RgbaImage& picture) {
    const std::size_t available = std::min<std::size_t>(level.textiles32Size, level.textiles32.byteCount());
    if (page >= available / kPageBytes) {
        return false;
    }
    const uint8_t* tile = level.textiles32.bytes() + page * kPageBytes;
    picture.width = kPageSide;
    picture.height = kPageSide;
    picture.pixels.resize(kPageBytes);
    // Tile pixels are little-endian A8R8G8B8: bytes blue, green, red, alpha.
    for (std::size_t i = 0; i < kPageBytes; i += 4) {
        picture.pixels[i] = tile[i + 2];
        picture.pixels[i + 1] = tile[i + 1];
        picture.pixels[i + 2] = tile[i];
        picture.pixels[i + 3] = tile[i + 3];
    }
    return true;
}

ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name,
                             const ExportOptions& options) {
    return PrepareExportMesh(level, mesh, std::move(name), options, nullptr);
}

ExportMesh PrepareExportMesh(const trLevel& level, const trMesh& mesh, std::string name, const ExportOptions& options,
                             PictureCache* cache) {
    ExportMesh out;
    out.name = std::move(name);
    const MeshTriangles faces = CollectTriangles(mesh, level);
    PageCache pages(level, cache);
    const TexelMap texels = options.atlas ? BuildAtlas(faces, pages, out) : TexelMap{};
    const std::vector<std::array<float, 3>> normals = RotatedNormals(mesh);

    MaterialTable materials;
    std::map<uint32_t, int> pageImages;
    std::unordered_map<uint64_t, uint32_t> vertexIndex;
    for (const Triangle& triangle : faces.triangles) {
        const RgbaImage* page = pages.Find(triangle.page);
        int image = -1;
        if (page != nullptr && options.atlas) {
            image = 0;
        } else if (page != nullptr) {
            const auto [entry, added] = pageImages.try_emplace(triangle.page, static_cast<int>(out.images.size()));
            if (added) {
                std::string pageName = "page " + std::to_string(triangle.page);
                out.images.push_back(MakeImage(pageName, pageName, cache, [page] { return *page; }));
            }
            image = entry->second;
        }
        const int material =
            materials.Find(image, triangle.alphaMask, image < 0 ? "" : out.images[image].name, out);
        const int offsetX = options.atlas && image >= 0 ? texels.faceOffsetX[triangle.face] : 0;
        const int offsetY = options.atlas && image >= 0 ? texels.faceOffsetY[triangle.face] : 0;
        const int width = options.atlas && image >= 0 ? texels.width : kPageSide;
        const int height = options.atlas && image >= 0 ? texels.height : kPageSide;
        for (const Corner& corner : triangle.corners) {
            const uint32_t u = static_cast<uint32_t>(corner.x + offsetX);
            const uint32_t v = static_cast<uint32_t>(corner.y + offsetY);
            const uint64_t key = uint64_t{corner.vertex} << 32 | uint64_t{u} << 16 | v;
            const auto [entry, added] = vertexIndex.try_emplace(key, static_cast<uint32_t>(out.positions.size()));
            if (added) {
                out.positions.push_back(Rotate(mesh.vertices[corner.vertex], options.scale));
                out.texCoords.push_back({static_cast<float>(u) / static_cast<float>(width),
                                         static_cast<float>(v) / static_cast<float>(height)});
                if (!normals.empty()) {
                    out.normals.push_back(normals[corner.vertex]);
                }
            }
            out.primitives[static_cast<std::size_t>(material)].indices.push_back(entry->second);
        }
    }
    return out;
}
