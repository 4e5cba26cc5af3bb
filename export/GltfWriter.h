// Saving a glTF 2.0 model (built with export/GltfSceneBuilder.h) through
// tinygltf, as one .glb or as a .gltf with its .bin. Each call writes the
// files it names and nothing else; failures throw ExportError.
#pragma once

#include <filesystem>

#include <tiny_gltf.h>

#include "export/ExportError.h"

// Writes the model as one binary .glb file. Throws ExportError on failure.
void SaveGlb(const tinygltf::Model& model, const std::filesystem::path& file);

// Writes the model as a .gltf file and buffer 0 as the file its uri names,
// in the same folder. Throws ExportError on failure.
void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file);
