// Exporting meshes of an opened level to files: one mesh to one file (with
// its companions), or many meshes into a folder on several threads, with
// progress reports and cancellation. Nothing half-written is left behind:
// every file is written under a temporary folder next to its place and
// renamed into place once whole, the main file last.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/ExportMesh.h"
#include "level/LevelObjects.h"

class Lista_Mesh;
class Pictures;
struct trLevel;
struct trMesh;

// What an export reads: the level (object textures, texture tiles), its
// meshes by number and the objects that use each. The level and the meshes
// must outlive it and stay unchanged while an export runs.
struct ExportSource {
    const trLevel* level = nullptr;
    std::vector<const trMesh*> meshes;
    std::vector<std::vector<MeshUser>> users;  // by mesh number; may be shorter
};

ExportSource DescribeExportSource(const trLevel& level, const Lista_Mesh& meshes);

// "Objeto:12", followed by what uses the mesh: "Objeto:12 moveable 0 part 3".
std::string ExportMeshName(int mesh, const std::vector<MeshUser>& users);
// "objeto_0007": the file name of a mesh in a folder, without extension.
std::string ExportFileStem(int mesh);
// ".glb", ".gltf" or ".obj".
std::string ExportExtension(ExportFormat format);

enum class MeshExportStatus { Written, Skipped, Failed };

struct MeshExportResult {
    int mesh = 0;
    MeshExportStatus status = MeshExportStatus::Failed;
    std::vector<std::filesystem::path> files;  // written, the main file last
    std::string message;                       // why it was skipped or failed
};

// Exports one mesh to file; the companion files (.bin, .mtl, PNG pictures)
// go into the same folder, named after the file's stem. A mesh without
// faces is skipped. A picture cache of the source's level, when given,
// shares pages and PNG bytes with the other meshes of the run.
MeshExportResult ExportMeshToFile(const ExportSource& source, int mesh, const std::filesystem::path& file,
                                  const ExportOptions& options, Pictures* pictures = nullptr);

struct BatchControl {
    // Called once per mesh as it finishes, one call at a time, from the
    // exporting threads; done counts the meshes finished so far.
    std::function<void(const MeshExportResult& result, std::size_t done, std::size_t total)> onMesh;
    // When set, no further mesh is started; meshes being written finish.
    const std::atomic<bool>* cancel = nullptr;
    unsigned threads = 0;  // 0: one per core
};

// Exports each listed mesh into folder (created if needed) as
// ExportFileStem(mesh) + the format's extension; each page and each
// distinct atlas is encoded once for the whole run. Returns the results of
// the meshes that were exported or skipped, in list order; meshes not
// started because of cancellation have none.
std::vector<MeshExportResult> ExportMeshes(const ExportSource& source, const std::vector<int>& meshes,
                                           const std::filesystem::path& folder, const ExportOptions& options,
                                           const BatchControl& control);
