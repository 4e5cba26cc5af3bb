#include "export/GltfWriter.h"

#include <fstream>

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
    writer.SetImageWriter(nullptr, nullptr);
    Check(out && writer.WriteGltfSceneToStream(&model, out, false, true), file);
    out.close();
    Check(!out.fail(), file);
}

void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file) {
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr);
    Check(writer.WriteGltfSceneToFile(&model, file.string(), false, false, true, false), file);
}
