// glTF 2.0 out of an ExportMesh, through tinygltf: a model that can be
// extended (more nodes, skins, animations) before it is saved as .glb or as
// .gltf with its .bin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "export/ExportMesh.h"

// One scene with one node and one mesh, both named after the mesh, and one
// primitive per material (the mesh needs at least one triangle). Positions, normals, texture coordinates and
// indices go in buffer 0. Each picture is given as PNG bytes (pngs[i] for
// mesh.images[i]); with imageUris empty they go in buffer 0 too (for .glb),
// otherwise image i refers to the file imageUris[i] (for .gltf).
tinygltf::Model BuildGltfModel(const ExportMesh& mesh, const std::vector<std::vector<uint8_t>>& pngs,
                               const std::vector<std::string>& imageUris);
// The same with the PNG bytes given as views (no copy before the buffer's).
tinygltf::Model BuildGltfModel(const ExportMesh& mesh, const std::vector<std::span<const uint8_t>>& pngs,
                               const std::vector<std::string>& imageUris);

// Appends bytes to buffer 0 (made when missing) in a view of their own that
// starts on a 4-byte boundary, with the given target (0: none); returns the
// view's index.
int AppendBufferView(tinygltf::Model& model, const void* data, std::size_t bytes, int target = 0);

// Writes the model as one binary .glb file. Throws ExportError on failure.
void SaveGlb(const tinygltf::Model& model, const std::filesystem::path& file);

// Writes the model as a .gltf file and buffer 0 as the file its uri names,
// in the same folder. Throws ExportError on failure.
void SaveGltf(const tinygltf::Model& model, const std::filesystem::path& file);
