// Mesh to textured polygons: each mesh's quads and triangles take positions
// from the mesh and texture coordinates and pages from the level's object
// textures.
#include "geometry/BuildBuffers.h"

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "geometry/Axes.h"
#include "geometry/FaceTexture.h"
#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/TexturePages.h"
#include "level/trLevel.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"
#include "render/dxPoligono.h"

namespace {

// How one kind of face becomes a polygon. Records are filled from the face
// corners in recordOrder: a quad is drawn as a two-triangle strip, so its
// corners go in as 0, 1, 3, 2.
template <std::size_t Corners>
struct FaceConversion {
    int32_t flags;        // drawing bits of the polygon
    uint16_t pageMask;    // bits of the object texture's tile that name the page
    std::array<int, Corners> recordOrder;
};

constexpr FaceConversion<4> kQuadConversion{0, kQuadPageMask, {0, 1, 3, 2}};
constexpr FaceConversion<3> kTriangleConversion{kPolygonCullCounterClockwise, kTrianglePageMask, {0, 1, 2}};

struct TexCoord {
    float u, v;
};

// Pixel positions 0..255 become exact fractions of the page.
TexCoord CornerCoord(const trObjectTextureCorner& corner) {
    constexpr auto kSide = static_cast<float>(kPageSide);
    return {static_cast<float>(corner.xPixel) / kSide, static_cast<float>(corner.yPixel) / kSide};
}

// Called on the concrete (final) polygon class, so the call is direct.
template <class Polygon>
void AddPosition(Polygon& polygon, const trMeshVertex& vertex) {
    const D3DXVECTOR3 position = DisplayPoint(vertex);
    polygon.AddVertex(position.x, position.y, position.z);
}

void ApplyCoords(dxCuadradoTex& polygon, IDirect3DTexture8* page, const std::array<TexCoord, 4>& c) {
    polygon.SetTextureCoords(page, c[0].u, c[0].v, c[1].u, c[1].v, c[2].u, c[2].v, c[3].u, c[3].v);
}

void ApplyCoords(dxTrianguloTex& polygon, IDirect3DTexture8* page, const std::array<TexCoord, 3>& c) {
    polygon.SetTextureCoords(page, c[0].u, c[0].v, c[1].u, c[1].v, c[2].u, c[2].v);
}

int32_t CutoutFlag(const trObjectTexture& texture) {
    return IsAlphaTested(texture) ? kPolygonAlphaTested : 0;
}

// A face whose vertex index or object texture is out of range is skipped
// rather than read outside an array.
template <class Face>
bool FaceInRange(const Face& face, const trMesh& mesh, const trLevel& level) {
    return FindObjectTexture(face.texture, level) != nullptr && IndicesInRange(face.indices, mesh);
}

template <class Face>
std::size_t CountFacesInRange(const std::vector<Face>& faces, const trMesh& mesh, const trLevel& level) {
    std::size_t count = 0;
    for (const Face& face : faces) {
        count += FaceInRange(face, mesh, level) ? 1 : 0;
    }
    return count;
}

// The polygon of one face, its records in the buffer's record block, or
// null for a face out of range.
template <class Polygon, class Face, std::size_t Corners>
std::unique_ptr<Polygon> ConvertFace(const Face& face, const FaceConversion<Corners>& conversion, const trMesh& mesh,
                                     const trLevel& level, const trTextura* textures, dxBufferTextura& buffer) {
    if (!FaceInRange(face, mesh, level)) {
        return nullptr;
    }
    const trObjectTexture* objectTexture = FindObjectTexture(face.texture, level);
    auto polygon = std::make_unique<Polygon>(conversion.flags | CutoutFlag(*objectTexture),
                                             buffer.NextRecordPlace(static_cast<int>(Corners)));
    IDirect3DTexture8* page = FindPage(textures, objectTexture->tile & conversion.pageMask);
    if (page != nullptr) {
        std::array<TexCoord, Corners> coords;
        for (std::size_t record = 0; record < Corners; ++record) {
            coords[record] = CornerCoord(objectTexture->corners[conversion.recordOrder[record]]);
        }
        ApplyCoords(*polygon, page, coords);
    }
    for (int corner : conversion.recordOrder) {
        AddPosition(*polygon, mesh.vertices[face.indices[corner]]);
    }
    return polygon;
}

template <class Polygon, class Face, std::size_t Corners>
void AddFaces(dxBufferTextura& buffer, const std::vector<Face>& faces, const FaceConversion<Corners>& conversion,
              const trMesh& mesh, const trLevel& level, const trTextura* textures) {
    for (const Face& face : faces) {
        if (auto polygon = ConvertFace<Polygon>(face, conversion, mesh, level, textures, buffer)) {
            buffer.AddPolygon(std::move(polygon));
        }
    }
}

// All quads first, then all triangles, each in record order. The records of
// all of them go into one block in build order, so the upload copies them
// once, straight into the vertex buffer.
void FillBuffer(dxBufferTextura& buffer, const trMesh& mesh, const trLevel& level, const trTextura* textures) {
    const std::size_t quads = CountFacesInRange(mesh.texturedQuads, mesh, level);
    const std::size_t triangles = CountFacesInRange(mesh.texturedTriangles, mesh, level);
    buffer.ReservePolygons(quads + triangles);
    buffer.ReserveRecords(quads, triangles);
    AddFaces<dxCuadradoTex>(buffer, mesh.texturedQuads, kQuadConversion, mesh, level, textures);
    AddFaces<dxTrianguloTex>(buffer, mesh.texturedTriangles, kTriangleConversion, mesh, level, textures);
}

// Below this many meshes a second thread costs more than it saves.
constexpr std::size_t kMeshesWorthASecondThread = 256;
// Share of the meshes the calling thread fills itself: it also uploads them
// all, so the helper thread takes the larger share.
constexpr std::size_t kCallerSharePercent = 40;

// Fills buffers[first, last) from meshes[first, last) on a thread of its own;
// Finish waits for it and passes on what it threw.
class HelperFill {
public:
    HelperFill(const std::vector<const trMesh*>& meshes, std::vector<std::unique_ptr<dxBufferTextura>>& buffers,
               std::size_t first, std::size_t last, const trLevel& level, const trTextura* textures)
        : thread([&meshes, &buffers, first, last, &level, textures, this] {
              try {
                  for (std::size_t i = first; i < last; ++i) {
                      FillBuffer(*buffers[i], *meshes[i], level, textures);
                  }
              } catch (...) {
                  failure = std::current_exception();
              }
          }) {}

    void Finish() {
        thread.join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    std::exception_ptr failure;
    std::jthread thread;  // joined on destruction, also when the caller throws
};

// The mesh list's buffers: one per mesh, in list order.
class MeshBuffers final : public MeshListBuffers {
public:
    explicit MeshBuffers(std::size_t count) {
        buffers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            buffers.push_back(std::make_unique<dxBufferTextura>());
        }
    }

    dxBufferTextura* Get(int32_t position) const override {
        if (position < 0 || static_cast<std::size_t>(position) >= buffers.size()) {
            return nullptr;
        }
        return buffers[static_cast<std::size_t>(position)].get();
    }

    std::vector<std::unique_ptr<dxBufferTextura>> buffers;
};

}  // namespace

// Meshes are independent, so a large list is filled on two threads: the
// calling thread fills the first meshes and uploads each as it is done, a
// helper fills the rest, which the calling thread uploads once the helper is
// through. Every device call stays on the calling thread; the buffers come
// out the same whoever filled them.
int BuildBuffers(Lista_Mesh& list, dxDevice8* device, trTextura* textures, const trLevel& level,
                 const StepProgress& progress) {
    if (list.GetCount() < 1) {
        return E_FAIL;
    }
    list.AttachBuffers(nullptr);
    std::vector<const trMesh*> meshes;
    meshes.reserve(static_cast<std::size_t>(list.GetCount()));
    for (const MeshNode* node = list.GetHead(); node != nullptr; node = node->next.get()) {
        meshes.push_back(node->mesh.get());
    }
    auto made = std::make_unique<MeshBuffers>(meshes.size());
    std::vector<std::unique_ptr<dxBufferTextura>>& filled = made->buffers;
    // Attached at once, so that the buffers filled so far are the list's
    // even if filling one throws.
    list.AttachBuffers(std::move(made));
    const bool twoThreads = meshes.size() >= kMeshesWorthASecondThread && std::thread::hardware_concurrency() > 1;
    const std::size_t callerShare = twoThreads ? meshes.size() * kCallerSharePercent / 100 : meshes.size();
    // A mesh without faces leaves an empty buffer whose upload fails; it
    // simply draws nothing.
    auto upload = [&](std::size_t i) {
        if (device != nullptr) {
            device->UploadBuffer(filled[i].get());
        }
        if (progress) {
            progress(i + 1, meshes.size());
        }
    };
    std::unique_ptr<HelperFill> helper;
    if (twoThreads) {
        helper = std::make_unique<HelperFill>(meshes, filled, callerShare, meshes.size(), level, textures);
    }
    for (std::size_t i = 0; i < callerShare; ++i) {
        FillBuffer(*filled[i], *meshes[i], level, textures);
        upload(i);
    }
    if (helper) {
        helper->Finish();
        for (std::size_t i = callerShare; i < meshes.size(); ++i) {
            upload(i);
        }
    }
    return 0;
}
