// Levels made by the level writer, opened the way the tools open them, and
// the glTF validator run on exported files.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "export/LevelExport.h"
#include "export/Png.h"
#include "geometry/OpenLevel.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"

// A level written to a temporary file and read back, with its export source.
struct LoadedLevel {
    explicit LoadedLevel(const LevelDescription& description) : file(WriteLevelFile(description)) {
        LoadLevelFile(file.c_str(), level.get());
        meshes = ParseSuppliedMeshes(*level);
        if (meshes) {
            source = DescribeExportSource(*level, *meshes);
        } else {
            source.level = level.get();
        }
    }
    const trMesh& Mesh(int position) const { return *source.meshes.at(static_cast<std::size_t>(position)); }

    TemporaryFile file;
    std::unique_ptr<trLevel> level = std::make_unique<trLevel>();
    std::unique_ptr<Lista_Mesh> meshes;
    ExportSource source;
};

// A folder of its own for one test, removed with the object.
class ExportFolder {
public:
    ExportFolder() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("tr4export-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~ExportFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // The names of the entries of the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

// The validator's issue summary for one file: numErrors, numWarnings,
// numInfos, messages. Fails the test when the validator cannot run.
inline nlohmann::json ValidateGltf(const std::filesystem::path& file) {
    const std::string command = std::string("'") + NODE_EXECUTABLE + "' '" + TR4_SOURCE_DIR +
                                "/tests/export/validate_gltf.js' '" + GLTF_VALIDATOR_MODULE + "' '" +
                                file.string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) {
            output.append(chunk, n);
        }
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    const nlohmann::json report = nlohmann::json::parse(output, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << "validator output: " << output;
    return report;
}

// The float vectors of an accessor of a model whose arrays are tightly packed.
template <std::size_t N>
inline std::vector<std::array<float, N>> ReadVectors(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& accessor = model.accessors.at(static_cast<std::size_t>(index));
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
    std::vector<std::array<float, N>> values(accessor.count);
    std::memcpy(values.data(), model.buffers[0].data.data() + view.byteOffset + accessor.byteOffset,
                accessor.count * sizeof(values[0]));
    return values;
}

// PNG bytes as 8-bit RGBA pixels, through libpng; empty when they cannot be
// read.
inline RgbaImage DecodePng(const unsigned char* bytes, std::size_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbaImage picture;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0) {
        return picture;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

// A PNG file's pixels as 8-bit RGBA; empty when it cannot be read.
inline RgbaImage DecodePng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return DecodePng(bytes.data(), bytes.size());
}
