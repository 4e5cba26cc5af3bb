/*
 * Exports level meshes one to a file. Each mesh is prepared, written into a staging folder (.glb
 * alone, .gltf with .bin and PNGs, or .obj with .mtl and PNGs) and then committed by renaming.
 * ExportMeshToFile uses one staging folder for its call. ExportMeshes hands meshes to worker
 * threads through an atomic counter and shares one picture cache among all threads. Each thread
 * keeps its own StagingOnDemand for the whole run, and each result lands in the slot of its list
 * position under a mutex.
 */
#include "export/LevelExport.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>

#include "export/GltfSceneBuilder.h"
#include "export/GltfWriter.h"
#include "export/ObjWriter.h"
#include "export/Pictures.h"
#include "export/StagingFolder.h"
#include "level/Lista_Mesh.h"

namespace fs = std::filesystem;

namespace {

// One staging folder for the files of the meshes one thread exports, made
// when the first mesh needs it (a failure is retried by the next); removed
// with the object. Threads have their own, so that a mesh listed twice is
// never written by two threads into the same staging file.
class StagingOnDemand {
public:
    explicit StagingOnDemand(fs::path destination) : destination_(std::move(destination)) {}
    const StagingFolder& Get() {
        if (!staging_) {
            staging_.emplace(destination_);
        }
        return *staging_;
    }

private:
    fs::path destination_;
    std::optional<StagingFolder> staging_;
};

// "page 3" becomes "objeto_0007_page3.png".
std::string PictureFileName(const std::string& stem, const std::string& imageName) {
    std::string suffix;
    // Only spaces are dropped; every other character is kept.
    std::copy_if(imageName.begin(), imageName.end(), std::back_inserter(suffix), [](char c) { return c != ' '; });
    return stem + "_" + suffix + ".png";
}

// The model of one mesh: one scene, one node and one mesh, both named after
// the mesh; pictureUri as GltfSceneBuilder takes it.
tinygltf::Model BuildMeshModel(const ExportMesh& mesh, Pictures& pictures,
                               std::function<std::string(const ExportImage&)> pictureUri = {}) {
    GltfSceneBuilder builder(pictures, std::move(pictureUri));
    GltfNode node;
    node.name = mesh.name;
    // AddMesh gives -1 for a mesh without triangles, and the node then shows no mesh.
    node.mesh = builder.AddMesh(mesh);
    builder.AddNode(node);
    return builder.Finish();
}

// Writes the files of one mesh into the staging folder and returns their
// names, the main file last.
std::vector<std::string> WriteMeshFiles(const ExportMesh& mesh, const StagingFolder& staging, const std::string& stem,
                                        const std::string& mainFile, ExportFormat format, Pictures& pictures) {
    if (format == ExportFormat::Glb) {
        // No pictureUri, so the pictures go into buffer 0 and the .glb is the only file.
        SaveGlb(BuildMeshModel(mesh, pictures), staging.File(mainFile));
        return {mainFile};
    }
    std::vector<std::string> names;
    // The gltf and obj formats both need each picture as its own PNG file, named from the stem.
    for (const ExportImage& image : mesh.images) {
        names.push_back(PictureFileName(stem, image.name));
        WriteBytes(staging.File(names.back()), *pictures.Png(image));
    }
    if (format == ExportFormat::Gltf) {
        // The image uris use the same naming as the PNG files just written, so the .gltf refers to
        // them.
        tinygltf::Model model = BuildMeshModel(
            mesh, pictures, [&stem](const ExportImage& image) { return PictureFileName(stem, image.name); });
        // Callers reach this only with a mesh that has triangles, so buffer 0 holds its geometry
        // and exists.
        model.buffers[0].uri = stem + ".bin";
        SaveGltf(model, staging.File(mainFile));
        names.push_back(model.buffers[0].uri);
    } else {
        const std::string mtl = stem + ".mtl";
        SaveObj(mesh, staging.File(mainFile), staging.File(mtl), names);
        names.push_back(mtl);
    }
    // Main file last, so it is renamed into place after its companions.
    names.push_back(mainFile);
    return names;
}

}  // namespace

ExportSource DescribeExportSource(const trLevel& level, const Lista_Mesh& meshes) {
    ExportSource source;
    source.level = &level;
    // A slot GetMesh leaves null is kept, so source.meshes stays indexed by mesh number;
    // ExportMeshStaged rejects such a slot.
    for (int32_t i = 0; i < meshes.GetCount(); ++i) {
        trMesh* mesh = nullptr;
        meshes.GetMesh(i, mesh);
        source.meshes.push_back(mesh);
    }
    source.users = FindMeshUsers(level);
    return source;
}

std::string ExportMeshName(int mesh, const std::vector<MeshUser>& users) {
    std::string name = MeshLabel(mesh);
    for (std::size_t i = 0; i < users.size(); ++i) {
        // The first user follows a space and later ones a comma and space: two users A and B give
        // "Objeto:12 A, B".
        name += (i == 0 ? " " : ", ") + DescribeMeshUser(users[i]);
    }
    return name;
}

std::string ExportFileStem(int mesh) {
    char stem[32];
    // Zero-padded to four digits; larger numbers grow, so 12345 gives "objeto_12345". The 32-byte
    // buffer holds any int.
    std::snprintf(stem, sizeof(stem), "objeto_%04d", mesh);
    return stem;
}

std::string ExportExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Gltf:
            return ".gltf";
        case ExportFormat::Obj:
            return ".obj";
        case ExportFormat::Glb:
            // Glb leaves the switch and returns below, and so does any value outside the enum.
            break;
    }
    return ".glb";
}

namespace {

// Exports one mesh through a staging folder beside file.
MeshExportResult ExportMeshStaged(const ExportSource& source, int mesh, const fs::path& file,
                                  const ExportOptions& options, Pictures* pictures, StagingOnDemand& staging) {
    MeshExportResult result;
    result.mesh = mesh;
    try {
        // Range and null checks come before any indexing, and fail this mesh only.
        if (source.level == nullptr || mesh < 0 || static_cast<std::size_t>(mesh) >= source.meshes.size() ||
            source.meshes[mesh] == nullptr) {
            throw ExportError("mesh " + std::to_string(mesh) + " is not in the level");
        }
        std::optional<Pictures> own;
        // Without a shared cache, one for the level lives for this call only.
        Pictures& used = pictures != nullptr ? *pictures : own.emplace(*source.level);
        static const std::vector<MeshUser> kNoUsers;
        const auto index = static_cast<std::size_t>(mesh);
        // users may be shorter than meshes; a missing entry means no users, and the static empty
        // list keeps the reference valid.
        const std::vector<MeshUser>& users = index < source.users.size() ? source.users[index] : kNoUsers;
        const ExportMesh prepared =
            PrepareExportMesh(*source.level, *source.meshes[index], ExportMeshName(mesh, users), options, &used);
        // Skipped before the staging folder is asked for, so a faceless mesh makes no folder.
        if (prepared.TriangleCount() == 0) {
            result.status = MeshExportStatus::Skipped;
            result.message = MeshLabel(mesh) + " has no faces";
            return result;
        }
        // Get may throw, and the catch below then marks the mesh Failed.
        const StagingFolder& folder = staging.Get();
        const std::vector<std::string> names = WriteMeshFiles(prepared, folder, file.stem().string(),
                                                              file.filename().string(), options.format, used);
        result.files = folder.Commit(names);
        result.status = MeshExportStatus::Written;
    } catch (const std::bad_alloc&) {
        result.status = MeshExportStatus::Failed;
        result.message = "out of memory exporting " + MeshLabel(mesh);
    } catch (const std::exception& error) {
        result.status = MeshExportStatus::Failed;
        result.message = error.what();
    }
    return result;
}

}  // namespace

MeshExportResult ExportMeshToFile(const ExportSource& source, int mesh, const fs::path& file,
                                  const ExportOptions& options, Pictures* pictures) {
    StagingOnDemand staging(file.has_parent_path() ? file.parent_path() : fs::path("."));
    return ExportMeshStaged(source, mesh, file, options, pictures, staging);
}

std::vector<MeshExportResult> ExportMeshes(const ExportSource& source, const std::vector<int>& meshes,
                                           const fs::path& folder, const ExportOptions& options,
                                           const BatchControl& control) {
    std::error_code error;
    // The error is not reported here.
    fs::create_directories(folder, error);
    // Indexed by list position, so the order of the list survives any finishing order; a slot no
    // thread took stays empty.
    std::vector<std::optional<MeshExportResult>> results(meshes.size());
    std::atomic<std::size_t> next{0};
    std::mutex reportMutex;
    std::size_t done = 0;
    std::optional<Pictures> pictures;
    // Without a level there is no shared cache, and ExportMeshStaged then fails each mesh.
    if (source.level != nullptr) {
        pictures.emplace(*source.level);
    }
    auto work = [&] {
        // A staging folder per thread for the whole run: one made and
        // removed per mesh costs about as much as writing the mesh's files.
        StagingOnDemand staging(folder);
        for (;;) {
            // Checked before taking a slot, so cancelling stops new meshes only.
            if (control.cancel != nullptr && control.cancel->load()) {
                return;
            }
            // fetch_add hands each slot to exactly one thread.
            const std::size_t slot = next.fetch_add(1);
            if (slot >= meshes.size()) {
                return;
            }
            const int mesh = meshes[slot];
            MeshExportResult result =
                ExportMeshStaged(source, mesh, folder / (ExportFileStem(mesh) + ExportExtension(options.format)), options,
                                 pictures ? &*pictures : nullptr, staging);
            // The lock covers the store, the count and the callback, so onMesh calls never overlap
            // and done rises by one each time.
            std::lock_guard lock(reportMutex);
            results[slot] = std::move(result);
            ++done;
            if (control.onMesh) {
                control.onMesh(*results[slot], done, meshes.size());
            }
        }
    };
    // Example: threads 0 on eight cores with three meshes gives three threads, and an empty list
    // gives one.
    unsigned threads = control.threads != 0 ? control.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(meshes.size(), 1)));
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 1; i < threads; ++i) {
            workers.emplace_back(work);
        }
        // The calling thread is one of the workers; the jthreads join when the block ends, before
        // results is read.
        work();
    }
    std::vector<MeshExportResult> finished;
    // Empty slots are meshes cancellation kept from starting.
    for (std::optional<MeshExportResult>& result : results) {
        if (result) {
            finished.push_back(std::move(*result));
        }
    }
    return finished;
}
