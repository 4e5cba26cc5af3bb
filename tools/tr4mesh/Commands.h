// The commands of tr4mesh. Each returns the process exit code and reports a
// failure by throwing ToolError with a one-line message.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/ExportMesh.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"

// Exit codes: success, a failure, bad arguments, and a level whose load
// noticed damage (what could be read was still listed or rendered; the
// damage is named on one line, and takes precedence over a mesh that is out
// of range because of it).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDamaged = 3;

struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct InfoOptions {
    std::string file;
    bool json = false;
};

struct RenderOptions {
    std::string file;
    int mesh = 0;
    // A moveable drawn whole instead of one mesh, posed in a frame of one of
    // its animations.
    std::optional<uint32_t> object;
    uint32_t animation = 0;
    uint32_t frame = 0;
    std::string out;
    int width = kViewerPanelWidth;
    int height = kViewerPanelHeight;
    int frames = 1;
    bool sixteenBit = false;
    // Frame the mesh (spinning about the centre of its box) or the object
    // whole and centred in the picture, instead of the viewer's fixed camera.
    bool fit = false;
    // The level as a place instead: whole, or only this room, framed from a
    // three-quarter view or (top) seen straight down as a map.
    bool level = false;
    std::optional<uint32_t> room;
    bool top = false;
};

struct ObjectsOptions {
    std::string file;
    bool json = false;
};

struct ExportOptionsCli {
    std::string file;
    std::vector<int> meshes;
    bool all = false;
    // Moveables exported whole and animated instead of meshes.
    std::vector<uint32_t> objects;
    bool allObjects = false;
    // The whole level as one glTF scene instead, with or without its statics
    // and items.
    bool level = false;
    bool noStatics = false;
    bool noItems = false;
    std::string out;
    ExportOptions exportOptions;
};

int RunInfo(const InfoOptions& options);
int RunRender(const RenderOptions& options);
// Draws the level of render --level on the device and says what it drew.
std::string DrawLevel(const RenderOptions& options, dxDevice8& device, const trLevel& level,
                      const OpenedLevel& opened);
int RunObjects(const ObjectsOptions& options);
int RunExport(const ExportOptionsCli& options);

struct SheetOptions {
    std::string file;
    std::string out;
    int columns = 8;
    int cellWidth = 160;
    int cellHeight = 160;
};

int RunSheet(const SheetOptions& options);
int RunObjectExport(const ExportOptionsCli& options);
int RunLevelSceneExport(const ExportOptionsCli& options);

struct RoomsOptions {
    std::string file;
    bool json = false;
};

namespace CLI {
class App;
}
// Adds the rooms command and its options to app.
void AddRooms(CLI::App& app, RoomsOptions& options);
int RunRooms(const RoomsOptions& options);
