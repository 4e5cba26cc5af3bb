// A moveable as one animated glTF 2.0 model: a node per part, nested as the
// mesh tree nests them, each showing its part's mesh; the tree's offsets as
// translations, frame 0 of the first animation as the rest pose, and every
// non-empty animation as a glTF animation (a rotation channel per node, a
// translation channel for the root; keyframe k at k x frameRate / 30 s,
// linear). Positions and transforms take the mesh export's change of axes:
// (x, y, z) becomes (x, -y, -z) x scale.
#pragma once

#include <filesystem>
#include <string>

#include <tiny_gltf.h>

#include "export/ExportMesh.h"
#include "model/ObjectModels.h"

class Lista_Mesh;
struct trLevel;

// The glTF model of the moveable (the player drawn with object 8's meshes).
// Throws ExportError when a part's mesh cannot be converted.
tinygltf::Model BuildObjectModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                 const MoveableModel& model, const ExportOptions& options);

// Writes the moveable as .glb, or as .gltf with a .bin of the same stem
// (pictures inside the .bin). Throws ExportError for OBJ or a failed write.
void ExportObjectToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                        const MoveableModel& model, const std::filesystem::path& file, const ExportOptions& options);

// "moveable_0443": the file name of a moveable in a folder, without extension.
std::string ObjectFileStem(uint32_t objectID);
