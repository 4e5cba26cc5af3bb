// The scene built from a writer-made level, for the scene tests.
#pragma once

#include <memory>
#include <vector>

#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/scene/SceneFixture.h"

// A loaded level with its object library, and the scene built from them.
struct BuiltScene {
    std::unique_ptr<trLevel> level;
    std::unique_ptr<ObjectLibrary> objects;
    LevelScene scene;

    explicit BuiltScene(const LevelDescription& description) : BuiltScene(WriteLevelFile(description)) {}
    explicit BuiltScene(const std::vector<uint8_t>& image)
        : level(LoadImage(image)),
          objects(std::make_unique<ObjectLibrary>(*level)),
          scene(BuildLevelScene(*level, *objects)) {}
};

// The single-sided faces of the room whose back is turned to a viewer at
// eye. A face shows its front when its corners run clockwise on screen,
// where a level point (x, y, z) is shown at (x, -y, z): in level axes, when
// the triple product below is negative.
inline std::size_t FacesTurnedAway(const SceneRoom& room, const Vector3d& eye) {
    const auto minus = [](const Vector3d& a, const Vector3d& b) { return Vector3d{a.x - b.x, a.y - b.y, a.z - b.z}; };
    std::size_t away = 0;
    for (const SceneFace& face : room.faces) {
        const Vector3d p0 = room.vertices[face.vertices[0]].position;
        const Vector3d u = minus(room.vertices[face.vertices[1]].position, p0);
        const Vector3d v = minus(room.vertices[face.vertices[2]].position, p0);
        const Vector3d n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Vector3d toEye = minus(eye, p0);
        if (!face.doubleSided && n.x * toEye.x + n.y * toEye.y + n.z * toEye.z >= 0.0) {
            ++away;
        }
    }
    return away;
}

// The middle of the room's box.
inline Vector3d RoomMiddle(const SceneRoom& room) { return room.bounds->Centre(); }
