// A writer-made level with rooms, statics and items for the scene and tool
// tests, described by typed records so that a test can damage any of them.
#pragma once

#include <functional>
#include <vector>

#include "level/writer/AnimationRecords.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/ObjectRecords.h"
#include "level/writer/RoomRecords.h"

// Room 0 at origin (1024, 2048): four vertices of a floor square 1024 wide
// at y -256, a rectangle of object texture 0 and a double-sided triangle of
// object texture 1 (a cut-out whose tile has bit 15 set), a portal into
// room 1 and two statics. Room 1 (water) at origin (3072, 2048) holds a
// rectangle of object texture 1 and a triangle. Room 2 is room 0's
// alternate.
//
// Static mesh 7 is mesh 0, a single vertex at (100, 0, 0). Moveable 20 has
// two parts: mesh 1, one vertex at (10, 0, 0), and mesh 2, one vertex at
// the origin, hanging 200 units above part 0 (y -200). Its first animation
// turns part 0 a quarter about y in frame 0 and a half in frame 1; its
// second animation a three-quarter turn. Moveable 21 has no animation.
struct SceneFixture {
    std::vector<RoomGeometryDescription> rooms;
    std::vector<ItemDescription> items;
    std::vector<StaticMeshDescription> staticMeshes;
    std::vector<ObjectTextureDescription> objectTextures;
    // Applied to the finished level description (numDataWords, cuts).
    std::vector<std::function<void(LevelDescription&)>> finish;

    SceneFixture() {
        RoomGeometryDescription room0;
        room0.info = {.x = 1024, .z = 2048, .yBottom = 0, .yTop = -1024};
        room0.vertices = {{{0, -256, 0}, 0, 0, RoomColour(16, 16, 16)},
                          {{1024, -256, 0}, 0, 0, RoomColour(31, 0, 8)},
                          {{1024, -256, 1024}, 0, 0, RoomColour(1, 2, 3)},
                          {{0, -256, 1024}, 0, 0, RoomColour(0, 31, 16)}};
        room0.rectangles = {{{0, 1, 2, 3}, 0, false}};
        room0.triangles = {{{3, 2, 1}, 1, true}};
        room0.portals = {{1, {-1, 0, 0}, {{{1024, -1024, 0}, {1024, -1024, 1024}, {1024, 0, 1024}, {1024, 0, 0}}}}};
        room0.statics = {{.x = 1536, .y = -128, .z = 2560, .rotation = 0x4000, .objectID = 7},
                         {.x = 1100, .y = -256, .z = 2100, .rotation = 0, .objectID = 7}};
        room0.alternateRoom = 2;
        RoomGeometryDescription room1;
        room1.info = {.x = 3072, .z = 2048, .yBottom = 0, .yTop = -1024};
        room1.vertices = {{{0, 0, 0}}, {{512, 0, 0}}, {{0, 0, 512}}};
        room1.rectangles = {{{0, 1, 2, 0}, 1, false}};
        room1.triangles = {{{0, 1, 2}, 0, false}};
        room1.water = true;
        RoomGeometryDescription room2 = room0;
        room2.alternateRoom = kNoAlternate;
        room2.statics.clear();
        room2.portals.clear();
        rooms = {room0, room1, room2};

        items = {{.objectID = 20, .room = 0, .x = 3000, .y = -512, .z = 4000, .angle = 0x4000},
                 {.objectID = 21, .room = 1, .x = 3100, .y = 0, .z = 2100, .angle = -0x4000},
                 {.objectID = 20, .room = 1, .x = 3200, .y = 0, .z = 2200}};
        staticMeshes = {{.id = 7, .mesh = 0}};

        ObjectTextureDescription plain;
        plain.tile = 3;
        plain.corners = {{{0, 10, 0, 20}, {0, 30, 0, 40}, {0, 50, 0, 60}, {0, 70, 0, 80}}};
        ObjectTextureDescription cutout = plain;
        cutout.attribute = 1;
        cutout.tile = 0x8005;
        cutout.corners = {{{0, 1, 0, 2}, {0, 3, 0, 4}, {0, 5, 0, 6}, {0, 7, 0, 8}}};
        objectTextures = {plain, cutout};
    }

    LevelDescription Level() const {
        LevelDescription level;
        for (const RoomGeometryDescription& room : rooms) {
            level.rooms.push_back(EncodeRoom(room));
        }
        level.items = EncodeItems(items);
        level.objectTextures = objectTextures;
        level.meshes = {PointMesh({100, 0, 0}), PointMesh({10, 0, 0}), PointMesh({0, 0, 0})};
        level.staticMeshes = EncodeStaticMeshes(staticMeshes);
        level.meshTrees = EncodeMeshTree({{0, 0, -200, 0}});
        using Axis = SingleAxisRotation::Axis;
        const auto turn = [](uint16_t steps) {
            return FrameDescription{.bounds = {}, .offset = {0, 0, 0},
                                    .rotations = {SingleAxisRotation{Axis::Y, steps}, ThreeAxisRotation{}}};
        };
        level.frames = EncodeFrames({turn(1024), turn(2048), turn(3072)}, 12);
        level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 1, .frameSize = 12, .frameEnd = 1},
                                             {.frameOffset = 48, .frameRate = 1, .frameSize = 12}});
        level.moveables = EncodeMoveables({{.objectID = 20, .numMeshes = 2, .startingMesh = 1, .animation = 0},
                                           {.objectID = 21, .numMeshes = 1, .startingMesh = 0}});
        for (const auto& step : finish) {
            step(level);
        }
        return level;
    }

    static MeshDescription PointMesh(ShortVector vertex) {
        MeshDescription mesh;
        mesh.vertices = {vertex};
        return mesh;
    }
};

