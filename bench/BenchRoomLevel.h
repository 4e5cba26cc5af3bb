// The seeded many-room level of the level benchmarks (about 200 rooms and
// 80,000 room triangles, 5 % of them double-sided, vertex light, 300
// statics, 50 items, 32 pages), written once per run, and the level opened
// on an offscreen viewer with its scene and view, as the Level window opens
// it. The overview camera frames the whole level; the inside path is 60
// poses walking round the middle room of the grid. The triangles a frame
// hands the device, for a peer renderer, are view/DrawnTriangles.h's.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/RoomLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "view/LevelCamera.h"
#include "view/LevelView.h"

namespace bench_rooms {

constexpr int kInsidePoses = 60;

// The level file, written once per run.
inline const TemporaryFile& TheRoomLevel() {
    static const TemporaryFile file(WriteLevelFile(MakeRoomLevel(RoomLevelShape{})));
    return file;
}

// The level file opened on a device as the Level window shows it. Members
// are destroyed in reverse: the view, the scene and the library before the
// level's buffers and pages, those before the device.
struct OpenedRoomLevel {
    OpenedRoomLevel(int width, int height) : viewer(width, height) {
        if (!viewer.device) {
            return;
        }
        opened = OpenLevel(TheRoomLevel().c_str(), *level, viewer.device.get(), PageDepth::Bits32);
        if (!opened) {
            return;
        }
        objects = std::make_unique<ObjectLibrary>(*level);
        scene = BuildLevelScene(*level, *objects);
        view = std::make_unique<LevelView>(*viewer.device, scene, opened->textures.get(), opened->meshList.get(),
                                           *objects);
    }

    bool Ready() const { return view != nullptr; }
    dxDevice8& Device() { return *viewer.device; }

    // Clear, draw, present.
    LevelFrameStats Frame(const LevelCamera& camera, const LevelDrawOptions& options = {}) {
        viewer.device->Clear(true);
        const LevelFrameStats stats = view->Draw(camera, options);
        viewer.device->Present();
        return stats;
    }

    OffscreenViewer viewer;
    std::unique_ptr<trLevel> level = std::make_unique<trLevel>();
    std::optional<OpenedLevel> opened;
    std::unique_ptr<ObjectLibrary> objects;
    LevelScene scene;
    std::unique_ptr<LevelView> view;
};

inline LevelCamera OverviewCamera(const LevelView& view, int width, int height) {
    return FrameBox(view.LevelBox(), width, height);
}

// Walking round the middle room of the grid, a third of its side from its
// middle, at eye height, looking ahead and a little out and down.
inline std::vector<LevelCamera> InsidePath(const LevelScene& scene, int width, int height) {
    const SceneRoom& room = scene.rooms[scene.rooms.size() / 2];
    const Bounds3d box = room.bounds.value_or(Bounds3d{});
    const double middleX = (box.min.x + box.max.x) / 2;
    const double middleZ = (box.min.z + box.max.z) / 2;
    const double radius = (box.max.x - box.min.x) / 3;
    const double eyeHeight = -box.min.y / 2;  // display y: half way up from the floor at 0
    std::vector<LevelCamera> path;
    for (int pose = 0; pose < kInsidePoses; ++pose) {
        const double turn = 2.0 * std::numbers::pi * pose / kInsidePoses;
        const double look = turn + std::numbers::pi / 2 - 0.4 * std::sin(3.0 * turn);
        LevelCamera camera;
        camera.eye = {static_cast<float>(middleX + radius * std::cos(turn)), static_cast<float>(eyeHeight),
                      static_cast<float>(middleZ + radius * std::sin(turn))};
        camera.target = camera.eye + D3DXVECTOR3(static_cast<float>(std::cos(look)), -0.15f,
                                                 static_cast<float>(std::sin(look))) * 1000.0f;
        camera.aspect = static_cast<float>(width) / static_cast<float>(height);
        camera.zNear = 16.0f;
        camera.zFar = 65536.0f;
        path.push_back(camera);
    }
    return path;
}

}  // namespace bench_rooms
