// tr4mesh export --level: writes the whole level as one glTF scene, its
// rooms lit by their vertex light with the statics and items placed in them
// (with --atlas, one atlas for the level), and says what the scene left
// out.
#include <iostream>
#include <memory>

#include "export/LevelSceneExport.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

// One line per kind of thing the scene left out, on stderr.
void ReportSkipped(const SceneSkips& skipped) {
    for (std::size_t kind = 0; kind < kSceneSkipKinds; ++kind) {
        if (skipped.counts[kind] != 0) {
            std::cerr << "tr4mesh: left out " << SceneSkipText(static_cast<SceneSkip>(kind)) << ": "
                      << skipped.counts[kind] << '\n';
        }
    }
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

int RunLevelSceneExport(const ExportOptionsCli& options) {
    if (options.exportOptions.format == ExportFormat::Obj) {
        throw ToolError("the level exports as glTF only: use --format glb or gltf");
    }
    const std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const std::unique_ptr<Lista_Mesh> meshList = ParseSuppliedMeshes(*level);
    const std::string damage = DamageLine(*level);
    const ObjectLibrary library(*level);
    const LevelScene scene = BuildLevelScene(*level, library);
    LevelSceneOptions sceneOptions{options.exportOptions, !options.noStatics, !options.noItems};
    const LevelSceneCounts counts =
        ExportLevelSceneToFile(*level, meshList.get(), library, scene, options.out, sceneOptions);
    std::cout << "exported the level (" << Counted(counts.rooms, "room", "rooms") << ", "
              << Counted(counts.statics, "static", "statics") << ", " << Counted(counts.items, "item", "items")
              << ") to " << options.out << '\n';
    ReportSkipped(scene.skipped);
    if (!damage.empty()) {
        std::cerr << "tr4mesh: " << options.file << ": " << damage << '\n';
        return kExitDamaged;
    }
    return kExitOk;
}
