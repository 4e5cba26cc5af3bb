// The level view of writer-made levels (tests/support/PlacedLevel.h) on the
// software Direct3D drawing into an in-memory window, the cameras the view
// tests look through, and a wall seen from either side.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/OpenLevel.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/RoomRecords.h"
#include "model/ObjectModels.h"
#include "platform/win32/MemoryWindow.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"
#include "scene/LevelScene.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/support/PlacedLevel.h"
#include "view/LevelCamera.h"
#include "view/LevelView.h"

constexpr uint32_t kClearColour = 0xFFFF00FFu;  // magenta, as the viewer clears

// A level opened on the software device as the viewer opens one, with its
// object library, scene and level view.
class ViewedLevel {
public:
    ViewedLevel(const LevelDescription& description, int width, int height)
        : window(width, height), level(LoadImage(WriteLevelFile(description))) {
        EXPECT_EQ(context.CreateDirect3D(), D3D_OK);
        EXPECT_EQ(context.CreateDevice(&window, true, device), D3D_OK);
        device->SetClearColor(255, 0, 255);
        opened = PrepareLevel(*level, device.get(), PageDepth::Bits32);
        objects = std::make_unique<ObjectLibrary>(*level);
        scene = BuildLevelScene(*level, *objects);
        view = std::make_unique<LevelView>(*device, scene, opened.textures.get(), opened.meshList.get(), *objects);
    }

    LevelFrameStats Frame(const LevelCamera& camera, const LevelDrawOptions& options = {}) {
        device->Clear(true);
        const LevelFrameStats stats = view->Draw(camera, options);
        device->Present();
        return stats;
    }

    // Opaque, whatever the back buffer's unused byte holds.
    uint32_t Pixel(int x, int y) const { return window.Pixel(x, y) | 0xFF000000u; }

    MemoryWindow window;
    dxMain context;
    std::unique_ptr<dxDevice8> device;
    std::unique_ptr<trLevel> level;
    OpenedLevel opened;
    std::unique_ptr<ObjectLibrary> objects;
    LevelScene scene;
    std::unique_ptr<LevelView> view;
};

// An orthographic camera over the level point (x, z), looking straight
// down, showing `across` units of level z on the picture's height.
inline LevelCamera MapOver(float x, float z, float across, float aspect = 1.0f) {
    LevelCamera camera;
    camera.projection = CameraProjection::Orthographic;
    camera.eye = {x, 4096.0f, z};
    camera.target = {x, 0.0f, z};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.viewHeight = across;
    camera.aspect = aspect;
    camera.zNear = 1.0f;
    camera.zFar = 8192.0f;
    return camera;
}

// Two wall cells in the plane z = 0: single-sided (page 0) at level x
// 2048..3072 and double-sided (page 1) at 3072..4096, both with their front
// to -z, from y -256 up to -768.
inline LevelDescription TwoSidedWallLevel() {
    LevelDescription level = SolidPagesLevel();
    RoomGeometryDescription room;
    room.info = {.x = 2048, .z = 0, .yBottom = 0, .yTop = -1024};
    room.rectangles = {
        Cell(room.vertices, {{{0, -256, 0}, {0, -768, 0}, {1024, -768, 0}, {1024, -256, 0}}}, 0),
        Cell(room.vertices, {{{1024, -256, 0}, {1024, -768, 0}, {2048, -768, 0}, {2048, -256, 0}}}, 1, true)};
    level.rooms = {EncodeRoom(room)};
    return level;
}

// Looking along +z (eyeZ below 0) or -z at the wall of TwoSidedWallLevel,
// orthographic, 32 units a pixel about display (3072, 512), in a picture
// of 128 x 64.
inline LevelCamera FacingTheWall(float eyeZ) {
    LevelCamera camera = MapOver(3072, 0, 2048, 2.0f);
    camera.eye = {3072, 512, eyeZ};
    camera.target = {3072, 512, 0};
    camera.up = {0, 1, 0};
    return camera;
}
