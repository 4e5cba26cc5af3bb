// tr4mesh render --level: the level as a place, its rooms lit by their
// vertex light with the statics and items standing in them, framed whole
// (or one room alone) from a three-quarter view, or seen straight down as a
// map with --top.
#include <string>

#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "tools/tr4mesh/Commands.h"
#include "view/LevelCamera.h"
#include "view/LevelView.h"

namespace {

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string DrawLevel(const RenderOptions& options, dxDevice8& device, const trLevel& level,
                      const OpenedLevel& opened) {
    const ObjectLibrary objects(level);
    const LevelScene scene = BuildLevelScene(level, objects);
    const std::size_t roomCount = scene.rooms.size();
    if (roomCount == 0) {
        throw ToolError(options.file + " holds no rooms");
    }
    if (options.room && *options.room >= roomCount) {
        throw ToolError("room " + std::to_string(*options.room) + " is out of range: " + options.file + " holds " +
                        Counted(roomCount, "room", "rooms"));
    }
    LevelView view(device, scene, opened.textures.get(), opened.meshList.get(), objects);
    const Bounds3d box = options.room ? view.RoomBox(*options.room) : view.LevelBox();
    const LevelCamera camera =
        options.top ? TopView(box, options.width, options.height) : FrameBox(box, options.width, options.height);
    LevelDrawOptions draw;
    draw.onlyRoom = options.room;
    device.Clear(true);
    const LevelFrameStats drawn = view.Draw(camera, draw);
    device.Present();
    return (options.room ? "room " + std::to_string(*options.room) : std::string("level")) +
           (options.top ? " from above, " : ", ") + Counted(drawn.rooms, "room", "rooms") + ", " +
           Counted(drawn.triangles, "triangle", "triangles") + ", " + Counted(drawn.statics, "static", "statics") +
           ", " + Counted(drawn.items, "item", "items") + ", " + std::to_string(options.width) + "x" +
           std::to_string(options.height);
}
