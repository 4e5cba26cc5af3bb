// Wavefront OBJ out of an ExportMesh: the .obj with the geometry, the .mtl
// naming each material's texture map.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/ExportMesh.h"

// Writes objFile and mtlFile (referred to by its file name). Material i's
// picture is the file imageFiles[mesh.materials[i].image]. Texture
// coordinate v is flipped (OBJ puts v = 0 at the bottom). Throws ExportError
// on failure.
void SaveObj(const ExportMesh& mesh, const std::filesystem::path& objFile, const std::filesystem::path& mtlFile,
             const std::vector<std::string>& imageFiles);
