/*
 * Turns a loaded level and its object library into a LevelScene, room by room and then scene-wide.
 * Each builder checks the indices a record holds before following them; a record that fails is
 * left out and counted by kind in the scene's SceneSkips. Portals are checked against the room
 * count, so they can be built inside the room loop. Alternate links, statics and items index
 * scene.rooms, so they run only after every room exists. Lookups by object ID keep the first
 * library record of each ID.
 */
#include "scene/LevelScene.h"

#include <algorithm>
#include <unordered_map>

#include "geometry/FaceTexture.h"
#include "level/LevelObjects.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "model/Pose.h"

namespace {

struct SkipName {
    const char* name;
    const char* text;
};

// Indexed by SceneSkip value, so the entries must stay in enumerator order and a new kind needs
// its entry at the same position.
constexpr SkipName kSkipNames[kSceneSkipKinds] = {
    {"faceCornerPastVertices", "faces with a corner past their room's vertices"},
    {"faceTexturePastTable", "faces with an object texture past the table"},
    {"staticWithoutRecord", "statics whose objectID has no static mesh record"},
    {"staticWithoutMesh", "statics whose static mesh record names no mesh"},
    {"itemInMissingRoom", "items in a room that does not exist"},
    {"itemWithoutMoveable", "items whose objectID has no moveable"},
    {"portalToMissingRoom", "portals into a room that does not exist"},
    {"alternateRoomInvalid", "alternate rooms that name no other room"},
};

// The first point gives a zero-size box at that point; each later point grows the box.
void Include(std::optional<Bounds3d>& bounds, const Vector3d& p) {
    if (bounds) {
        bounds->Include(p);
    } else {
        bounds = Bounds3d{p, p};
    }
}

// x and z relative to the room's origin, y absolute.
Vector3d RoomPoint(const RoomInfo& info, const std::array<int16_t, 3>& p) {
    // For example, origin x 1024, z 2048 and stored point (100, -256, 50) give (1124, -256, 2098).
    return {static_cast<double>(info.x) + p[0], static_cast<double>(p[1]), static_cast<double>(info.z) + p[2]};
}

Vector3d LevelPoint(const std::array<int32_t, 3>& p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// The face as drawn, or the reason it is left out.
std::optional<SceneSkip> BuildFace(const RoomFaceRecord& record, const SceneRoom& room, const trLevel& level,
                                   SceneFace& face) {
    // Only the first cornerCount indices are checked, since a triangle's fourth is unused. Corners
    // are checked before the texture, so a face with both faults counts once, as a corner fault.
    for (uint8_t c = 0; c < record.cornerCount; ++c) {
        if (record.indices[c] >= room.vertices.size()) {
            return SceneSkip::FaceCornerPastVertices;
        }
    }
    face.objectTexture = record.texture & kRoomFaceTextureMask;
    const trObjectTexture* texture = FindObjectTexture(face.objectTexture, level);
    if (texture == nullptr) {
        return SceneSkip::FaceTexturePastTable;
    }
    face.cornerCount = record.cornerCount;
    face.vertices = record.indices;
    for (uint8_t c = 0; c < record.cornerCount; ++c) {
        face.texels[c] = {texture->corners[c].xPixel, texture->corners[c].yPixel};
    }
    face.page = texture->tile & (record.cornerCount == 4 ? kQuadPageMask : kTrianglePageMask);
    face.doubleSided = (record.texture & kDoubleSidedBit) != 0;
    face.alphaTested = IsAlphaTested(*texture);
    return std::nullopt;
}

template <class Records>
void AddFaces(const Records& records, const trLevel& level, SceneRoom& room, SceneSkips& skipped) {
    for (const auto& raw : records) {
        SceneFace face;
        // A skipped face may be partly filled but is dropped; only kept faces reach the room and
        // the double-sided count.
        if (const std::optional<SceneSkip> skip = BuildFace(DecodeRoomFace(raw), room, level, face)) {
            skipped.Add(*skip);
            continue;
        }
        room.doubleSidedFaces += face.doubleSided ? 1 : 0;
        room.faces.push_back(face);
    }
}

SceneRoom BuildRoom(const trRoom& raw, const trLevel& level, SceneSkips& skipped) {
    SceneRoom room;
    room.info = DecodeRoomInfo(raw);
    room.vertices.reserve(raw.vertices.size());
    for (const trRoomVertex& v : raw.vertices) {
        const RoomVertexRecord vertex = DecodeRoomVertex(v);
        room.vertices.push_back({RoomPoint(room.info, vertex.position), DecodeRoomLight(vertex.colour)});
        // The room's bounds cover every vertex, including vertices no kept face uses.
        Include(room.bounds, room.vertices.back().position);
    }
    room.faces.reserve(raw.rectangles.size() + raw.triangles.size());
    AddFaces(raw.rectangles, level, room, skipped);
    // Taken between the two passes, this counts only rectangles that were kept. For example, 10
    // rectangle records with 2 skipped give 8, and the triangles start at faces[8].
    room.rectangles = static_cast<uint32_t>(room.faces.size());
    AddFaces(raw.triangles, level, room, skipped);
    room.water = (raw.roomFlags & kWaterFlag) != 0;
    return room;
}

void AddPortals(const trRoom& raw, std::size_t roomCount, SceneRoom& room, SceneSkips& skipped) {
    for (const trRoomPortal& record : raw.portals) {
        const PortalRecord portal = DecodePortal(record);
        // roomCount is the number of rooms that will be built, so a portal into a later room
        // passes even though that room is not built yet.
        if (portal.adjoiningRoom >= roomCount) {
            skipped.Add(SceneSkip::PortalToMissingRoom);
            continue;
        }
        ScenePortal out;
        out.adjoiningRoom = portal.adjoiningRoom;
        out.normal = {static_cast<double>(portal.normal[0]), static_cast<double>(portal.normal[1]),
                      static_cast<double>(portal.normal[2])};
        for (std::size_t c = 0; c < out.corners.size(); ++c) {
            // Portal corners, like vertices, are offset by this room's x and z origin.
            out.corners[c] = RoomPoint(room.info, portal.corners[c]);
        }
        room.portals.push_back(out);
    }
}

// Alternate rooms, which rooms are some room's alternate, and the default
// and flipped sets.
void LinkAlternates(const std::vector<trRoom>& raw, LevelScene& scene) {
    for (std::size_t r = 0; r < scene.rooms.size(); ++r) {
        const uint16_t alternate = raw[r].alternateRoom;
        if (alternate == kNoAlternate) {
            continue;
        }
        // A room naming itself or a room past the built ones is skipped and keeps no alternate.
        if (alternate >= scene.rooms.size() || alternate == r) {
            scene.skipped.Add(SceneSkip::AlternateRoomInvalid);
            continue;
        }
        scene.rooms[r].alternateRoom = alternate;
        scene.rooms[alternate].isAlternate = true;
    }
    // For example, with 3 rooms where room 0's alternate is 2: room 2 is an alternate,
    // defaultRooms is {0, 1}, and flippedRooms is {2, 1}, sorted below to {1, 2}.
    for (uint32_t r = 0; r < scene.rooms.size(); ++r) {
        const SceneRoom& room = scene.rooms[r];
        if (!room.isAlternate) {
            scene.defaultRooms.push_back(r);
            scene.flippedRooms.push_back(room.alternateRoom.value_or(r));
        }
    }
    // Two rooms may name the same alternate, so sorting and removing repeats turns, for example,
    // {3, 3} into {3}.
    std::sort(scene.flippedRooms.begin(), scene.flippedRooms.end());
    scene.flippedRooms.erase(std::unique(scene.flippedRooms.begin(), scene.flippedRooms.end()),
                             scene.flippedRooms.end());
}

// The first record of each ID, as a position among the library's records.
template <class Models, class Key>
std::unordered_map<uint32_t, std::size_t> FirstByID(const Models& models, Key key) {
    std::unordered_map<uint32_t, std::size_t> first;
    for (std::size_t i = 0; i < models.size(); ++i) {
        // try_emplace leaves an existing entry in place, so a repeated ID keeps its first
        // position.
        first.try_emplace(key(models[i]), i);
    }
    return first;
}

void PlaceStatics(const std::vector<trRoom>& raw, const ObjectLibrary& objects, LevelScene& scene) {
    const std::vector<StaticModel>& models = objects.Statics();
    const auto byID = FirstByID(models, [](const StaticModel& m) { return m.record.id; });
    for (uint32_t r = 0; r < scene.rooms.size(); ++r) {
        for (uint32_t k = 0; k < raw[r].statics.size(); ++k) {
            const RoomStaticRecord record = DecodeRoomStatic(raw[r].statics[k]);
            const auto found = byID.find(record.objectID);
            if (found == byID.end()) {
                scene.skipped.Add(SceneSkip::StaticWithoutRecord);
                continue;
            }
            const int32_t mesh = models[found->second].mesh;
            // A negative mesh number in the record means it names no mesh.
            if (mesh < 0) {
                scene.skipped.Add(SceneSkip::StaticWithoutMesh);
                continue;
            }
            // The static's index is taken before it is appended, so it equals its position in
            // scene.statics.
            scene.rooms[r].statics.push_back(static_cast<uint32_t>(scene.statics.size()));
            scene.statics.push_back({r, k, record.objectID, mesh, {LevelPoint(record.position), record.rotation}});
        }
    }
}

void PlaceItems(const trLevel& level, const ObjectLibrary& objects, LevelScene& scene) {
    // With an incomplete item table, no items are placed and none are counted as skipped.
    if (!TableFilled(level, "items")) {
        return;
    }
    const std::vector<MoveableModel>& moveables = objects.Moveables();
    const auto byID = FirstByID(moveables, [](const MoveableModel& m) { return m.record.objectID; });
    std::unordered_map<std::size_t, uint32_t> posedIndex;
    // Reads no more than numItems and no more than the records actually present.
    const std::size_t count = std::min<std::size_t>(level.numItems, level.items.size());
    for (uint32_t i = 0; i < count; ++i) {
        const ItemRecord record = DecodeItem(level.items[i]);
        // The negative check comes first so the cast to size_t cannot wrap into a large
        // valid-looking room.
        if (record.room < 0 || static_cast<std::size_t>(record.room) >= scene.rooms.size()) {
            scene.skipped.Add(SceneSkip::ItemInMissingRoom);
            continue;
        }
        // A negative objectID cannot match any ID and is counted as an item without a moveable.
        const auto found = record.objectID < 0 ? byID.end() : byID.find(static_cast<uint32_t>(record.objectID));
        if (found == byID.end()) {
            scene.skipped.Add(SceneSkip::ItemWithoutMoveable);
            continue;
        }
        // Each moveable is posed once, by the first item that uses it; posedIndex maps the library
        // position to its posedMoveables entry. For example, items of moveables A, B, A give two
        // entries and posed values 0, 1, 0.
        const auto [posed, added] = posedIndex.try_emplace(found->second, uint32_t(scene.posedMoveables.size()));
        if (added) {
            scene.posedMoveables.push_back({found->second, PoseModel(objects, moveables[found->second], 0, 0)});
        }
        const auto room = static_cast<uint32_t>(record.room);
        scene.rooms[room].items.push_back(static_cast<uint32_t>(scene.items.size()));
        scene.items.push_back({i, record.objectID, room, {LevelPoint(record.position), record.angle}, posed->second});
    }
}

}  // namespace

// No range check: kind must be one of the declared enumerators.
const char* SceneSkipName(SceneSkip kind) { return kSkipNames[static_cast<std::size_t>(kind)].name; }

const char* SceneSkipText(SceneSkip kind) { return kSkipNames[static_cast<std::size_t>(kind)].text; }

// Eight 32-bit counts sum to less than 2^35, so the 64-bit total cannot overflow.
uint64_t SceneSkips::Total() const {
    uint64_t total = 0;
    for (uint32_t count : counts) {
        total += count;
    }
    return total;
}

LevelScene BuildLevelScene(const trLevel& level, const ObjectLibrary& objects) {
    LevelScene scene;
    // When numRooms exceeds the rooms actually read, only the rooms read are built; portal and
    // alternate checks use this same count.
    const std::size_t roomCount = std::min<std::size_t>(level.numRooms, level.rooms.size());
    const std::vector<trRoom>& raw = level.rooms;
    scene.rooms.reserve(roomCount);
    for (std::size_t r = 0; r < roomCount; ++r) {
        scene.rooms.push_back(BuildRoom(raw[r], level, scene.skipped));
        AddPortals(raw[r], roomCount, scene.rooms.back(), scene.skipped);
        // A room without vertices has no bounds and leaves the scene's bounds untouched; other
        // rooms add their box's two corners.
        if (const std::optional<Bounds3d>& bounds = scene.rooms.back().bounds) {
            Include(scene.bounds, bounds->min);
            Include(scene.bounds, bounds->max);
        }
    }
    // Runs after the loop so that every alternate number it checks already has a built room.
    LinkAlternates(raw, scene);
    PlaceStatics(raw, objects, scene);
    PlaceItems(level, objects, scene);
    return scene;
}

Matrix4 ItemPartMatrix(const LevelScene& scene, const SceneItem& item, std::size_t part) {
    // The part's pose matrix is multiplied on the right of the placement matrix. part must be
    // below parts.size(), which is not checked here.
    return PlacementMatrix(item.placement) * scene.posedMoveables[item.posed].parts[part];
}
