// The level as a place: its rooms with their faces, light and portals, the
// statics standing in them and the items placed in the level, everything in
// level coordinates (y grows downward), built once from a loaded level for
// the views, the tools and the exporters to draw or write.
//
// Damaged input: every index the records hold is checked before it is
// followed. A face with a corner past its room's vertices or an object
// texture past the table, a static whose objectID has no static mesh record
// (or whose record names no mesh), an item in a room that does not exist or
// whose objectID has no moveable, a portal into a room that does not exist,
// and an alternate room that names no other room are each left out and
// counted by kind in LevelScene::skipped; nothing is read out of bounds.
// Items are read only from a whole item table (none when the level data
// ran out in it).
//
// Ownership: a LevelScene is a plain value that owns all it holds and keeps
// no reference into the level or the object library. Moveable numbers index
// the ObjectLibrary it was built from, mesh numbers the level's mesh list.
//
// Threads: BuildLevelScene only reads the level and the library; a built
// scene is read from any number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Bounds.h"
#include "level/PlaceRecords.h"
#include "model/Matrix4.h"
#include "scene/Placement.h"
#include "scene/RoomLight.h"

class ObjectLibrary;
struct trLevel;

struct SceneVertex {
    Vector3d position;  // level coordinates
    RoomLight light;
};

// The pixel of a texture page that a face corner shows (0..255 each); a
// texture coordinate is pixel / 256.
struct TexelCorner {
    uint8_t x = 0;
    uint8_t y = 0;
    bool operator==(const TexelCorner&) const = default;
};

// A rectangle or a triangle of a room. Its corners are in the record's
// order and take the object texture's corner of the same number, as a mesh
// face does (a renderer that draws a rectangle as a strip takes them as 0, 1,
// 3, 2). Seen from the front, as the viewer draws a mesh's faces; a
// double-sided face is drawn from both sides.
struct SceneFace {
    std::array<uint16_t, 4> vertices{};  // into SceneRoom::vertices; the 4th unused by a triangle
    std::array<TexelCorner, 4> texels{};
    uint16_t objectTexture = 0;  // the low 15 bits of the texture word
    uint16_t page = 0;           // the object texture's tile: all 16 bits for a rectangle, the low 15 for a triangle
    uint8_t cornerCount = 3;     // 4 for a rectangle
    bool doubleSided = false;    // bit 15 of the texture word
    bool alphaTested = false;    // the object texture is a cut-out
};

// An opening into another room: its corners and normal in level
// coordinates.
struct ScenePortal {
    uint32_t adjoiningRoom = 0;
    Vector3d normal;
    std::array<Vector3d, 4> corners{};
};

struct SceneRoom {
    RoomInfo info;  // origin x and z, yTop and yBottom, as stored
    std::vector<SceneVertex> vertices;
    // Rectangles first, then triangles, each in record order.
    std::vector<SceneFace> faces;
    uint32_t rectangles = 0;  // faces that are rectangles (the first ones)
    uint32_t doubleSidedFaces = 0;
    std::vector<ScenePortal> portals;
    std::optional<uint32_t> alternateRoom;  // drawn instead of this room when the flip map is on
    bool isAlternate = false;               // some other room's alternate room
    bool water = false;
    std::vector<uint32_t> statics;  // into LevelScene::statics
    std::vector<uint32_t> items;    // into LevelScene::items
    std::optional<Bounds3d> bounds;  // of its vertices; none without vertices
};

struct SceneStatic {
    uint32_t room = 0;
    uint32_t indexInRoom = 0;  // the record's position among the room's statics
    uint16_t objectID = 0;     // the static mesh record's ID
    int32_t mesh = 0;          // position in the mesh list
    Placement placement;
};

// A moveable posed in the first frame of its first animation (or built
// unrotated when it has none): one matrix per part, from the part's mesh
// to the moveable's own axes. Shared by every item of that moveable.
struct PosedMoveable {
    std::size_t moveable = 0;  // into ObjectLibrary::Moveables()
    std::vector<Matrix4> parts;
};

struct SceneItem {
    uint32_t item = 0;  // the record's position in the level's item table
    int16_t objectID = 0;
    uint32_t room = 0;
    Placement placement;
    uint32_t posed = 0;  // into LevelScene::posedMoveables
};

// What was left out, by kind.
enum class SceneSkip {
    FaceCornerPastVertices,
    FaceTexturePastTable,
    StaticWithoutRecord,
    StaticWithoutMesh,
    ItemInMissingRoom,
    ItemWithoutMoveable,
    PortalToMissingRoom,
    AlternateRoomInvalid,
};
constexpr std::size_t kSceneSkipKinds = 8;

// A stable identifier for machine-readable output, e.g.
// "faceCornerPastVertices".
const char* SceneSkipName(SceneSkip kind);
// What was left out, for people, e.g. "faces with a corner past their
// room's vertices".
const char* SceneSkipText(SceneSkip kind);

struct SceneSkips {
    std::array<uint32_t, kSceneSkipKinds> counts{};

    uint32_t operator[](SceneSkip kind) const { return counts[static_cast<std::size_t>(kind)]; }
    void Add(SceneSkip kind) { ++counts[static_cast<std::size_t>(kind)]; }
    uint64_t Total() const;
};

struct LevelScene {
    std::vector<SceneRoom> rooms;  // one per room of the level, in room order
    // In room order, then in the order of each room's records.
    std::vector<SceneStatic> statics;
    std::vector<SceneItem> items;  // in item table order
    std::vector<PosedMoveable> posedMoveables;
    // The rooms drawn by default: every room that is not some other room's
    // alternate. And the flipped set: each of those replaced by its
    // alternate room when it has one. Both ascending, without repeats.
    std::vector<uint32_t> defaultRooms;
    std::vector<uint32_t> flippedRooms;
    std::optional<Bounds3d> bounds;  // of every room's vertices
    SceneSkips skipped;
};

// The scene of a loaded level whose objects library has read. An empty
// scene for a level without rooms.
LevelScene BuildLevelScene(const trLevel& level, const ObjectLibrary& objects);

// The matrix from part `part` (below the posed moveable's part count) of an
// item to level coordinates: its placement after its pose.
Matrix4 ItemPartMatrix(const LevelScene& scene, const SceneItem& item, std::size_t part);
