// tr4mesh export --object / --all-objects: writes moveables whole, with
// their mesh trees and animations, as animated glTF files (with --atlas,
// one atlas per object).
#include <filesystem>
#include <iostream>
#include <memory>

#include "export/LevelExport.h"
#include "export/ObjectExport.h"
#include "export/Pictures.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace fs = std::filesystem;

namespace {

// With allObjects, every moveable is taken in library order and options.objects is ignored.
// Otherwise each requested ID must name a moveable; the first one that does not stops the run
// before anything is written. Duplicate IDs are kept and exported twice.
std::vector<const MoveableModel*> ChooseObjects(const ExportOptionsCli& options, const ObjectLibrary& library) {
    std::vector<const MoveableModel*> chosen;
    if (options.allObjects) {
        for (const MoveableModel& model : library.Moveables()) {
            chosen.push_back(&model);
        }
        return chosen;
    }
    for (uint32_t objectID : options.objects) {
        const MoveableModel* model = library.FindMoveable(objectID);
        if (model == nullptr) {
            throw ToolError("object " + std::to_string(objectID) + " is not a moveable of " + options.file +
                            " (it holds " + std::to_string(library.Moveables().size()) + " moveables)");
        }
        chosen.push_back(model);
    }
    return chosen;
}

}  // namespace

int RunObjectExport(const ExportOptionsCli& options) {
    const std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const std::unique_ptr<Lista_Mesh> meshList = ParseSuppliedMeshes(*level);
    const std::string damage = DamageLine(*level);
    const ObjectLibrary library(*level);
    const std::vector<const MoveableModel*> chosen = ChooseObjects(options, library);
    const ExportOptions& exportOptions = options.exportOptions;
    // The format is checked only after the level is loaded and the objects are chosen, so a bad
    // object ID is reported ahead of an OBJ request.
    if (exportOptions.format == ExportFormat::Obj) {
        throw ToolError("objects export as glTF only: use --format glb or gltf");
    }

    // One named object goes to the file PATH (or into PATH when it names a
    // folder); several go into the folder PATH.
    const bool oneFile = !options.allObjects && chosen.size() == 1 && !NamesFolder(options.out);
    if (!oneFile) {
        // create_directories also makes any missing parents and leaves an existing folder as it
        // is.
        fs::create_directories(options.out);
    }
    // Pages and pictures are converted and encoded once for the whole run.
    Pictures pictures(*level);
    std::size_t failed = 0;
    for (const MoveableModel* model : chosen) {
        const fs::path file = oneFile ? fs::path(options.out)
                                      : fs::path(options.out) / (ObjectFileStem(model->record.objectID) +
                                                                 ExportExtension(exportOptions.format));
        // An ExportError costs only that object: it is counted, and the loop goes on with the next
        // one.
        try {
            ExportObjectToFile(*level, meshList.get(), library, *model, file, exportOptions, &pictures);
            std::cerr << "wrote " << file.string() << '\n';
        } catch (const ExportError& error) {
            ++failed;
            std::cerr << "tr4mesh: failed: moveable " << model->record.objectID << ": " << error.what() << '\n';
        }
    }
    const std::size_t written = chosen.size() - failed;
    std::cout << "exported " << written << (written == 1 ? " object" : " objects") << " to " << options.out << '\n';
    // A failed export outranks damage: kExitFailure is returned and the damage line is never
    // printed.
    if (failed > 0) {
        return kExitFailure;
    }
    if (!damage.empty()) {
        std::cerr << "tr4mesh: " << options.file << ": " << damage << '\n';
        return kExitDamaged;
    }
    return kExitOk;
}
