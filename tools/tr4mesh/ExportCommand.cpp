// tr4mesh export: writes meshes of a level as glTF (.glb or .gltf) or OBJ
// files, one file per mesh, on every core, with a progress bar on a
// terminal and plain lines otherwise.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "export/LevelExport.h"
#include "level/trLevel.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

constexpr int kBarWidth = 40;

// Reports each finished mesh on stderr: a bar redrawn in place on a
// terminal, otherwise one line per file written or mesh left out.
class Progress {
public:
    explicit Progress(bool terminal) : terminal_(terminal) {}

    // Called once per finished mesh. Off a terminal, each result becomes one line. On a terminal,
    // a written mesh only advances the bar. Any other result first erases the bar line
    // ("\r\033[K"), prints its note there, and lets the bar be redrawn below it.
    void Report(const MeshExportResult& result, std::size_t done, std::size_t total) {
        const std::string note = Note(result);
        if (!terminal_) {
            std::cerr << note << '\n';
            return;
        }
        if (result.status != MeshExportStatus::Written) {
            std::cerr << "\r\033[K" << note << '\n';
        }
        // For example, 3 done of 8 gives 3 * 40 / 8 = 15 '#' and 25 '.'; a total of 0 is treated
        // as 1 to avoid dividing by zero.
        const auto filled = static_cast<int>(done * kBarWidth / (total == 0 ? 1 : total));
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << done << '/' << total
                  << std::flush;
        if (done == total) {
            // Ends the bar's line so that later output starts on a fresh one.
            std::cerr << '\n';
        }
    }

private:
    static std::string Note(const MeshExportResult& result) {
        switch (result.status) {
            case MeshExportStatus::Written:
                // Names the last file the result lists.
                return "wrote " + result.files.back().string();
            case MeshExportStatus::Skipped:
                return "tr4mesh: skipped: " + result.message;
            case MeshExportStatus::Failed:
                // Falls out of the switch to the final return, which also covers any value outside
                // the enumerators.
                break;
        }
        return "tr4mesh: failed: " + result.message;
    }

    bool terminal_;
};

// With --all, every index 0..count-1 is taken and the listed meshes are ignored. Otherwise the
// listed meshes are kept in the order given, duplicates included. The first one out of range
// throws, for example "mesh 9 is out of range: a.tr4 holds 1 mesh".
std::vector<int> ChooseMeshes(const ExportOptionsCli& options, int32_t count, const std::string& damage) {
    std::vector<int> meshes;
    if (options.all) {
        for (int32_t i = 0; i < count; ++i) {
            meshes.push_back(i);
        }
        return meshes;
    }
    for (int mesh : options.meshes) {
        if (mesh < 0 || mesh >= count) {
            std::string message = "mesh " + std::to_string(mesh) + " is out of range: " + options.file + " holds " +
                                  std::to_string(count) + (count == 1 ? " mesh" : " meshes");
            if (!damage.empty()) {
                // Damage can be why the mesh count is short, so the message names it.
                message += " (the file is damaged: " + damage + ")";
            }
            throw ToolError(message);
        }
        meshes.push_back(mesh);
    }
    return meshes;
}

}  // namespace

int RunExport(const ExportOptionsCli& options) {
    const std::unique_ptr<trLevel> level = LoadLevelForTool(options.file);
    const std::unique_ptr<Lista_Mesh> meshList = ParseSuppliedMeshes(*level);
    const std::string damage = DamageLine(*level);
    // A level without a mesh list counts as holding no meshes: --all exports nothing and any named
    // mesh is out of range.
    const int32_t count = meshList ? meshList->GetCount() : 0;
    const std::vector<int> meshes = ChooseMeshes(options, count, damage);
    const ExportSource source = meshList ? DescribeExportSource(*level, *meshList) : ExportSource{level.get(), {}, {}};

    // One named mesh goes to the file PATH (or into PATH when it names a
    // folder); several go into the folder PATH.
    std::vector<MeshExportResult> results;
    Progress progress(::isatty(STDERR_FILENO) == 1);
    // --all always takes the batch path, even when it selects just one mesh.
    const bool oneFile = !options.all && meshes.size() == 1 && !NamesFolder(options.out);
    if (oneFile) {
        results.push_back(ExportMeshToFile(source, meshes.front(), options.out, options.exportOptions));
        progress.Report(results.back(), 1, 1);
    } else {
        BatchControl control;
        control.onMesh = [&progress](const MeshExportResult& result, std::size_t done, std::size_t total) {
            progress.Report(result, done, total);
        };
        results = ExportMeshes(source, meshes, options.out, options.exportOptions, control);
    }

    // Each comparison adds 1 or 0 to its count.
    std::size_t written = 0, skipped = 0, failed = 0;
    for (const MeshExportResult& result : results) {
        written += result.status == MeshExportStatus::Written;
        skipped += result.status == MeshExportStatus::Skipped;
        failed += result.status == MeshExportStatus::Failed;
    }
    std::cout << "exported " << written << (written == 1 ? " mesh" : " meshes") << " to " << options.out;
    if (skipped + failed > 0) {
        std::cout << " (" << skipped << " without faces skipped, " << failed << " failed)";
    }
    std::cout << '\n';
    // Failures outrank damage, so the damage line is printed only when no mesh failed; skipped
    // meshes alone do not count as failure.
    if (failed > 0) {
        return kExitFailure;
    }
    if (!damage.empty()) {
        std::cerr << "tr4mesh: " << options.file << " is damaged: " << damage << '\n';
        return kExitDamaged;
    }
    return kExitOk;
}
