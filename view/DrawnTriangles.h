// The triangles a frame of the level view hands the device, as the device
// receives them: each room's built list and each static's or item part's
// mesh buffer placed by its world matrix, with their pages, drawing bits and
// the way their texels take the vertex colour. For another renderer to draw
// the identical triangles (a benchmark peer), and for picking.
//
// Damaged input: a room or mesh without a built buffer gives no triangles.
//
// Ownership: the pages are the view's, valid while its page set lives.
//
// Threads: as the view's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/dxDevice8.h"
#include "render/dxPoligonoLuz.h"

class dxBufferTextura;
class LevelView;
struct LevelDrawList;
struct LevelDrawOptions;

struct DrawnTriangle {
    // Display axes with the world matrix applied; the colour is the vertex
    // colour the device gets (white for a mesh, which has none).
    std::array<LitVertex, 3> corners;
    IDirect3DTexture8* page = nullptr;  // null: drawn untextured
    int32_t flags = 0;                  // kPolygonCull*, kPolygonAlphaTested, kPolygonTextured
    dxDevice8::VertexLight light = dxDevice8::VertexLight::FullBright;
};

// The triangles of the list in the order the view draws them: rooms first
// (each room's built list, batch by batch), then the meshes. The list must
// come from the view's Plan with the same options, after a Draw with those
// options (so that a water room's colours are the ones drawn).
std::vector<DrawnTriangle> DrawnTriangles(const LevelView& view, const LevelDrawList& list,
                                          const LevelDrawOptions& options);

// One mesh buffer's built polygons placed by world, as DrawBuffer draws them
// (a quad's four records as the strip (0, 1, 2), (2, 1, 3)), appended to out.
void AppendMeshTriangles(const dxBufferTextura& buffer, const D3DXMATRIX& world, std::vector<DrawnTriangle>& out);
