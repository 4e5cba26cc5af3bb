/*
 * Saves a tinygltf model through tinygltf's writers and turns every failed write into an
 * ExportError naming the file. SaveGlb and SaveGltf each write one model to a path, and
 * SaveModelFile picks between them. SaveModelFile writes into a staging folder beside the target,
 * then commits the names it collected: the .bin first when there is one, the main file last.
 */
#include "export/GltfWriter.h"

#include <fstream>
#include <string>
#include <vector>

#include "export/StagingFolder.h"

namespace {

void Check(bool written, const std::filesystem::path& file) {
    if (!written) {
        throw ExportError("cannot write " + file.string());
    }
}

}  // namespace

void SaveGlb(const tinygltf::Model& model, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    tinygltf::TinyGLTF writer;
    // No image writer, so tinygltf writes no image files itself; the pictures already sit in
    // buffer 0 or in files the caller writes.
    writer.SetImageWriter(nullptr, nullptr);
    // Arguments: no pretty printing, binary output (.glb).
    Check(out && writer.WriteGltfSceneToStream(&model, out, false, true), file);
    // Bytes still buffered are only flushed on close, so a failure there shows only in the second
    // check.
    out.close();
    Check(!out.fail(), file);
}

void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file) {
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr);
    // Images and buffers are not embedded, so each buffer goes to the file its uri names; the JSON
    // is pretty printed and not binary.
    Check(writer.WriteGltfSceneToFile(&model, file.string(), false, false, true, false), file);
}

void SaveModelFile(tinygltf::Model model, const std::filesystem::path& file, ExportFormat format) {
    if (format == ExportFormat::Obj) {
        throw ExportError("a scene exports as glTF only (glb or gltf)");
    }
    // A bare file name stages in the current folder.
    const StagingFolder staging(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    const std::string name = file.filename().string();
    std::vector<std::string> names;
    if (format == ExportFormat::Glb) {
        SaveGlb(model, staging.File(name));
    } else {
        // Buffer 0 is renamed after the main file's stem, so "level.gltf" gets "level.bin"; it
        // goes into names before the main file.
        if (!model.buffers.empty()) {
            model.buffers[0].uri = file.stem().string() + ".bin";
            names.push_back(model.buffers[0].uri);
        }
        SaveGltf(model, staging.File(name));
    }
    names.push_back(name);
    staging.Commit(names);
}
