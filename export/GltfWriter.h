// Saving a glTF 2.0 model (built with export/GltfSceneBuilder.h) through
// tinygltf, as one .glb or as a .gltf with its .bin. SaveGlb and SaveGltf
// write the files they name and nothing else; SaveModelFile writes them
// whole or not at all (export/StagingFolder.h). Failures throw ExportError.
#pragma once

#include <filesystem>

#include <tiny_gltf.h>

#include "export/ExportError.h"
#include "export/ExportMesh.h"

// Writes the model as one binary .glb file. Throws ExportError on failure.
void SaveGlb(const tinygltf::Model& model, const std::filesystem::path& file);

// Writes the model as a .gltf file and buffer 0 as the file its uri names,
// in the same folder. Throws ExportError on failure.
void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file);

// Writes the model as file in the format (.glb, or .gltf with a .bin of
// the same stem holding buffer 0), staged beside it and renamed into place,
// the main file last. Throws ExportError for OBJ or a failed write.
void SaveModelFile(tinygltf::Model model, const std::filesystem::path& file, ExportFormat format);
