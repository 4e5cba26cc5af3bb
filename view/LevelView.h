// The level drawn as a place on a render device: every room as one lit
// buffer, built once (textured, lit by its vertex colours, double-sided
// faces drawn without culling), and each static and item drawn with the
// level's own mesh buffers, one buffer drawn at as many places as it
// stands (a static shown 40 times is one buffer drawn 40 times).
//
// A frame draws what the camera can see (view/RoomCulling.h): the rooms
// seen, and the statics and items standing in them, under the draw options
// of the Level window. Plan says what a frame would draw without drawing
// it, for picking and for comparing renderers on the same triangles.
//
// Ownership: the view keeps references to the device, the scene and the
// mesh list it was made with, which must outlive it; it owns its room
// buffers (with their vertex buffers on the device). Pages are looked up
// once, at construction, and must outlive the view too.
//
// Damaged input: the scene has already checked every index; a face whose
// page is missing is drawn untextured, a static or item part whose mesh has
// no buffer is not drawn.
//
// Threads: the device's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/d3d8/d3dx8.h"
#include "render/dxDevice8.h"
#include "view/LevelCamera.h"

class Lista_Mesh;
class ObjectLibrary;
class dxBufferLuz;
class trTextura;
struct LevelScene;

// The View toggles of the Level window.
struct LevelDrawOptions {
    bool roomLighting = true;  // off: rooms full bright, their texels as they are
    bool statics = true;
    bool items = true;
    bool flippedRooms = false;  // the flipped room set instead of the default one
    bool waterTint = true;      // water rooms tinted blue-green
    bool culling = true;        // off: every room of the set is submitted
    // Only this room (with its statics and items), whatever the set says.
    std::optional<uint32_t> onlyRoom = std::nullopt;
};

// One mesh buffer drawn at one place: a static, or one part of an item.
struct MeshInstance {
    enum class Kind { Static, ItemPart };
    Kind kind = Kind::Static;
    uint32_t index = 0;  // into LevelScene::statics or LevelScene::items
    int32_t mesh = 0;    // position in the mesh list
    D3DXMATRIX world;    // from the mesh's display axes to the level's
};

// What one frame draws, in drawing order.
struct LevelDrawList {
    std::vector<uint32_t> rooms;  // nearest the eye first (one room alone: that room)
    std::vector<MeshInstance> instances;
    std::optional<uint32_t> eyeRoom;  // the room the eye stands in, when culling by portals
};

// What one frame drew.
struct LevelFrameStats {
    uint32_t rooms = 0;
    uint32_t statics = 0;
    uint32_t items = 0;
    uint64_t triangles = 0;  // a rectangle counts as two
};

class LevelView {
public:
    // Builds and uploads one lit buffer per room. textures and meshes may be
    // null (faces untextured; no statics or items drawn).
    LevelView(dxDevice8& device, const LevelScene& scene, const trTextura* textures, const Lista_Mesh* meshes,
              const ObjectLibrary& objects);
    ~LevelView();
    LevelView(const LevelView&) = delete;
    LevelView& operator=(const LevelView&) = delete;

    const LevelScene& Scene() const { return scene; }
    const Lista_Mesh* Meshes() const { return meshes; }

    LevelDrawList Plan(const LevelCamera& camera, const LevelDrawOptions& options) const;
    // Sets the camera on the device and draws the plan (neither clears nor
    // presents).
    LevelFrameStats Draw(const LevelCamera& camera, const LevelDrawOptions& options);

    // The room's lit buffer as last built; null for a room without faces.
    const dxBufferLuz* RoomBuffer(uint32_t room) const;
    // How the room's texels take its vertex colours under the options.
    dxDevice8::VertexLight RoomVertexLight(uint32_t room, const LevelDrawOptions& options) const;
    // Triangles a room's buffer or a mesh's buffer draws.
    uint64_t RoomTriangles(uint32_t room) const;
    uint64_t MeshTriangles(int32_t mesh) const;

    // The box of the whole level, or of one room, in level axes; a unit box
    // at the origin when there is nothing.
    Bounds3d LevelBox() const;
    Bounds3d RoomBox(uint32_t room) const;

private:
    struct RoomDrawing;

    void DrawRoom(uint32_t room, const LevelDrawOptions& options);
    void DrawInstance(const MeshInstance& instance);

    dxDevice8& device;
    const LevelScene& scene;
    const trTextura* textures;
    const Lista_Mesh* meshes;
    std::vector<RoomDrawing> rooms;
    std::vector<D3DXMATRIX> staticWorlds;  // one per scene static
    // Per scene item, its parts with a mesh: the mesh and the part's world.
    std::vector<std::vector<std::pair<int32_t, D3DXMATRIX>>> itemParts;
};
