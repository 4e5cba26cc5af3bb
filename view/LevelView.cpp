/*
 * Draws a level on the device from prebuilt buffers and reports what a frame would draw.
 * Construction builds one lit buffer per room with plain lit colours, and precomputes each
 * static's world matrix and each item part's world matrix in display axes. Plan chooses the rooms
 * (one room, or the default or flipped set, culled or not, sorted nearest first) and lists the
 * statics and item parts standing in them. Draw applies the camera and walks that plan. Before
 * drawing a room it rebuilds the buffer when the room's colours under the options differ from
 * those it was built with, and it tallies rooms, statics, items and triangles.
 */
#include "view/LevelView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/Axes.h"
#include "geometry/FaceTexture.h"
#include "level/Lista_Mesh.h"
#include "level/TexturePages.h"
#include "model/ObjectModels.h"
#include "model/ObjectView.h"
#include "render/dxBuffer.h"
#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"
#include "scene/LevelScene.h"
#include "scene/RoomLight.h"
#include "view/RoomCulling.h"

namespace {

// Squared distance from the point to the box; 0 inside it.
float SquaredDistance(const D3DXVECTOR3& point, const Bounds& box) {
    // Each axis gives how far the point lies outside the box's span, 0 within it. For example, x 5
    // against a span of 0 to 3 gives max(-5, 0, 2) = 2.
    const float dx = std::max({box.min.x - point.x, 0.0f, point.x - box.max.x});
    const float dy = std::max({box.min.y - point.y, 0.0f, point.y - box.max.y});
    const float dz = std::max({box.min.z - point.z, 0.0f, point.z - box.max.z});
    return dx * dx + dy * dy + dz * dz;
}

// Puts the rooms nearest the eye first (by their boxes; rooms without
// vertices last), keeping the order of rooms equally near. Drawn in that
// order, a near room's pixels are in the depth buffer before the rooms
// behind it are drawn, which then skip their hidden pixels unshaded.
void NearestFirst(std::vector<uint32_t>& rooms, const LevelScene& scene, const D3DXVECTOR3& eye) {
    std::vector<std::pair<float, uint32_t>> keyed;
    keyed.reserve(rooms.size());
    for (uint32_t room : rooms) {
        const std::optional<Bounds3d>& bounds = scene.rooms[room].bounds;
        // The room's bounds are in level axes, so they are turned into display axes to compare
        // with the eye. HUGE_VALF sorts after every finite distance.
        keyed.emplace_back(bounds ? SquaredDistance(eye, DisplayBounds(*bounds)) : HUGE_VALF, room);
    }
    // The sort is stable, so rooms at equal distance keep the set's order, for instance several
    // boxes that all hold the eye at distance 0.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        rooms[i] = keyed[i].second;
    }
}

// The colours a room's buffer was built with. Only water rooms change them,
// when the tint or the room light is switched.
enum class RoomColours { Lit, LitTinted, NeutralTinted };

// What the water tint leaves of each channel, out of 255.
constexpr std::array<uint32_t, 3> kWaterTint{150, 210, 255};

D3DCOLOR Tinted(D3DCOLOR colour) {
    // Alpha is kept as it is. A D3DCOLOR is ARGB, so channel 0 (red) sits at shift 16, green at 8
    // and blue at 0.
    D3DCOLOR tinted = colour & 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * channel;
        const uint32_t value = (colour >> shift) & 0xFFu;
        // For example, red 200 becomes 200 × 150 / 255 = 117 in integer division, while blue keeps
        // its value. The product is at most 255 × 255, well within 32 bits.
        tinted |= (value * kWaterTint[static_cast<std::size_t>(channel)] / 255) << shift;
    }
    return tinted;
}

D3DCOLOR VertexColour(const SceneVertex& vertex, RoomColours colours) {
    switch (colours) {
        case RoomColours::LitTinted:
            return Tinted(ModulateTwiceDiffuse(vertex.light));
        case RoomColours::NeutralTinted:
            // Every vertex takes kNeutralLight, so the room's own light is dropped and the tint
            // over the texels remains.
            return Tinted(ModulateTwiceDiffuse(kNeutralLight));
        case RoomColours::Lit:
            break;
    }
    return ModulateTwiceDiffuse(vertex.light);
}

RoomColours ColoursFor(const SceneRoom& room, const LevelDrawOptions& options) {
    if (!room.water || !options.waterTint) {
        return RoomColours::Lit;
    }
    // roomLighting only chooses whether a tinted room keeps its vertices' own light.
    return options.roomLighting ? RoomColours::LitTinted : RoomColours::NeutralTinted;
}

// A room face as lit records: a rectangle is drawn as a strip, so its
// corners go in as 0, 1, 3, 2. Without a page the texture coordinates stay 0,
// as a lit polygon leaves them.
template <std::size_t Corners>
void FaceRecords(const SceneFace& face, const SceneRoom& room, bool textured, RoomColours colours,
                 const std::array<int, Corners>& order, LitVertex (&records)[Corners]) {
    for (std::size_t record = 0; record < Corners; ++record) {
        // order maps each record to the face corner it holds.
        const std::size_t corner = static_cast<std::size_t>(order[record]);
        const SceneVertex& vertex = room.vertices[face.vertices[corner]];
        const D3DXVECTOR3 p = DisplayPoint(vertex.position);
        LitVertex& out = records[record];
        out = {p.x, p.y, p.z, VertexColour(vertex, colours), 0.0f, 0.0f};
        if (textured) {
            // Texels are in page pixels, so dividing by kPageSide gives coordinates from 0 to 1.
            out.u = static_cast<float>(face.texels[corner].x) / static_cast<float>(kPageSide);
            out.v = static_cast<float>(face.texels[corner].y) / static_cast<float>(kPageSide);
        }
    }
}

std::unique_ptr<dxBufferLuz> BuildRoomBuffer(dxDevice8& device, const SceneRoom& room, const trTextura* textures,
                                             RoomColours colours) {
    if (room.faces.empty()) {
        // A room without faces gets no buffer and draws nothing; every user of the buffer checks
        // for null.
        return nullptr;
    }
    auto buffer = std::make_unique<dxBufferLuz>();
    buffer->ReservePolygons(room.faces.size());
    for (const SceneFace& face : room.faces) {
        // The page is null when textures is null or the face's page is missing, and such a face is
        // drawn untextured.
        IDirect3DTexture8* page = FindPage(textures, face.page);
        const int32_t flags = (face.doubleSided ? 0 : kPolygonCullCounterClockwise) |
                              (face.alphaTested ? kPolygonAlphaTested : 0);
        // Any corner count other than 4 is built as a triangle from the first three corners.
        if (face.cornerCount == 4) {
            LitVertex records[4];
            FaceRecords<4>(face, room, page != nullptr, colours, {0, 1, 3, 2}, records);
            buffer->AddQuad(page, flags, records);
        } else {
            LitVertex records[3];
            FaceRecords<3>(face, room, page != nullptr, colours, {0, 1, 2}, records);
            buffer->AddTriangle(page, flags, records);
        }
    }
    device.UploadLitBuffer(buffer.get());
    return buffer;
}

uint64_t TrianglesOf(int32_t triangles, int32_t quads) {
    // Negative counts are taken as 0, and a quad counts as two triangles: 10 triangles and 5 quads
    // give 20.
    return static_cast<uint64_t>(std::max(triangles, 0)) + 2 * static_cast<uint64_t>(std::max(quads, 0));
}

// Room records already sit in display axes, so room buffers are drawn at the identity.
D3DXMATRIX Identity() {
    D3DXMATRIX identity;
    return *D3DXMatrixIdentity(&identity);
}

}  // namespace

struct LevelView::RoomDrawing {
    std::unique_ptr<dxBufferLuz> buffer;
    // The colours the buffer was last built with, compared by DrawRoom against what the options
    // ask for.
    RoomColours colours = RoomColours::Lit;
};

LevelView::LevelView(dxDevice8& device, const LevelScene& scene, const trTextura* textures, const Lista_Mesh* meshes,
                     const ObjectLibrary& objects)
    : device(device), scene(scene), textures(textures), meshes(meshes) {
    rooms.resize(scene.rooms.size());
    for (std::size_t r = 0; r < scene.rooms.size(); ++r) {
        // Every room starts Lit. A water room is rebuilt on its first draw under options that tint
        // it.
        rooms[r].buffer = BuildRoomBuffer(device, scene.rooms[r], textures, RoomColours::Lit);
    }
    staticWorlds.reserve(scene.statics.size());
    for (const SceneStatic& placed : scene.statics) {
        // Indexed like scene.statics, so Plan takes a static's world by its index.
        staticWorlds.push_back(DisplayWorld(PlacementMatrix(placed.placement)));
    }
    itemParts.resize(scene.items.size());
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        const SceneItem& item = scene.items[i];
        const PosedMoveable& posed = scene.posedMoveables[item.posed];
        const MoveableModel& model = objects.Moveables()[posed.moveable];
        // Parts run up to the shorter of the model's meshes and the posed parts. A part whose mesh
        // is negative has nothing to draw and is skipped.
        for (std::size_t part = 0; part < model.meshes.size() && part < posed.parts.size(); ++part) {
            if (model.meshes[part] >= 0) {
                itemParts[i].emplace_back(model.meshes[part], DisplayWorld(ItemPartMatrix(scene, item, part)));
            }
        }
    }
}

LevelView::~LevelView() = default;

LevelDrawList LevelView::Plan(const LevelCamera& camera, const LevelDrawOptions& options) const {
    LevelDrawList list;
    if (options.onlyRoom) {
        // An out-of-range onlyRoom leaves the plan empty: no rooms, hence no instances. A single
        // room is not sorted.
        if (*options.onlyRoom < scene.rooms.size()) {
            list.rooms = {*options.onlyRoom};
        }
    } else {
        const std::vector<uint32_t>& set = options.flippedRooms ? scene.flippedRooms : scene.defaultRooms;
        if (options.culling) {
            VisibleRooms visible = FindVisibleRooms(scene, set, options.flippedRooms, camera);
            list.rooms = std::move(visible.rooms);
            // eyeRoom is set only when culling by portals.
            list.eyeRoom = visible.eyeRoom;
        } else {
            list.rooms = set;
        }
        NearestFirst(list.rooms, scene, camera.eye);
    }
    // With no mesh list no instances are listed, which DrawInstance relies on.
    if (meshes == nullptr) {
        return list;
    }
    // Instances follow the rooms' order, with each room's statics before its items and each item's
    // parts kept together.
    for (uint32_t room : list.rooms) {
        if (options.statics) {
            for (uint32_t s : scene.rooms[room].statics) {
                list.instances.push_back({MeshInstance::Kind::Static, s, scene.statics[s].mesh, staticWorlds[s]});
            }
        }
        if (options.items) {
            for (uint32_t i : scene.rooms[room].items) {
                for (const auto& [mesh, world] : itemParts[i]) {
                    list.instances.push_back({MeshInstance::Kind::ItemPart, i, mesh, world});
                }
            }
        }
    }
    return list;
}

LevelFrameStats LevelView::Draw(const LevelCamera& camera, const LevelDrawOptions& options) {
    ApplyCamera(device, camera);
    const LevelDrawList list = Plan(camera, options);
    LevelFrameStats stats;
    for (uint32_t room : list.rooms) {
        DrawRoom(room, options);
        ++stats.rooms;
        // Counted after DrawRoom, so this counts the buffer just drawn, rebuilt or not. A room
        // with no buffer still counts as a room, with 0 triangles.
        stats.triangles += RoomTriangles(room);
    }
    std::optional<uint32_t> lastItem;
    for (const MeshInstance& instance : list.instances) {
        DrawInstance(instance);
        stats.triangles += MeshTriangles(instance.mesh);
        if (instance.kind == MeshInstance::Kind::Static) {
            ++stats.statics;
        } else if (lastItem != instance.index) {
            ++stats.items;
            lastItem = instance.index;
        }
    }
    return stats;
}

// A water room is rebuilt when its tint or light was switched since; a room
// drawn with its own light is modulated twice by it, one whose light is
// switched off shows its texels as they are.
void LevelView::DrawRoom(uint32_t room, const LevelDrawOptions& options) {
    RoomDrawing& drawing = rooms[room];
    const RoomColours colours = ColoursFor(scene.rooms[room], options);
    // With the default options a water room goes from Lit to LitTinted on its first draw, and
    // switching room lighting off then rebuilds it as NeutralTinted. A room that is not water is
    // always Lit and never rebuilt.
    if (drawing.colours != colours) {
        drawing.buffer = BuildRoomBuffer(device, scene.rooms[room], textures, colours);
        drawing.colours = colours;
    }
    if (!drawing.buffer) {
        return;
    }
    // Set for each room because rooms can differ: with lighting off, a tinted water room keeps
    // Modulate2x while the others are full bright.
    device.SetVertexLight(RoomVertexLight(room, options));
    device.DrawLitBuffer(drawing.buffer.get(), Identity());
}

// A tinted water room keeps its (possibly neutral) colours with the light
// off, so that the tint still shows.
dxDevice8::VertexLight LevelView::RoomVertexLight(uint32_t room, const LevelDrawOptions& options) const {
    const bool fullBright =
        !options.roomLighting && room < scene.rooms.size() && ColoursFor(scene.rooms[room], options) == RoomColours::Lit;
    return fullBright ? dxDevice8::VertexLight::FullBright : dxDevice8::VertexLight::Modulate2x;
}

void LevelView::DrawInstance(const MeshInstance& instance) {
    // meshes is not checked here: instances come only from Plan, which lists none without a mesh
    // list.
    dxBufferTextura* buffer = meshes->GetBuffer(instance.mesh);
    if (buffer != nullptr) {
        device.DrawBuffer(buffer, instance.world);
    }
}

const dxBufferLuz* LevelView::RoomBuffer(uint32_t room) const {
    // A room out of range gives null, as a room without faces does.
    return room < rooms.size() ? rooms[room].buffer.get() : nullptr;
}

uint64_t LevelView::RoomTriangles(uint32_t room) const {
    const dxBufferLuz* buffer = RoomBuffer(room);
    return buffer ? TrianglesOf(buffer->GetTriangleCount(), buffer->GetQuadCount()) : 0;
}

uint64_t LevelView::MeshTriangles(int32_t mesh) const {
    const dxBufferTextura* buffer = meshes ? meshes->GetBuffer(mesh) : nullptr;
    return buffer ? TrianglesOf(buffer->GetTriangleCount(), buffer->GetQuadCount()) : 0;
}

// When the scene has no bounds, a unit box at the origin still gives the camera something to
// frame.
Bounds3d LevelView::LevelBox() const { return scene.bounds.value_or(Bounds3d{{0, 0, 0}, {1, 1, 1}}); }

Bounds3d LevelView::RoomBox(uint32_t room) const {
    // A room out of range or without bounds falls back to the whole level's box.
    return room < scene.rooms.size() && scene.rooms[room].bounds ? *scene.rooms[room].bounds : LevelBox();
}
