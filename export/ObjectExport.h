// A moveable as one animated glTF 2.0 model: a node per part, nested as the
// mesh tree nests them, each showing its part's mesh; the tree's offsets as
// translations, frame 0 of the first animation as the rest pose, and every
// non-empty animation as a glTF animation (a rotation channel per node, a
// translation channel for the root; keyframe k at k x frameRate / 30 s,
// linear). Positions and transforms take the mesh export's change of axes
// (geometry/Axes.h) and scale. With an atlas, one atlas holds the texture
// areas of every part.
//
// Damaged input: a part whose mesh is missing or has no faces is a node
// without a mesh; frames past the level's data leave the rest pose. The
// level, meshes and library are read only and must outlive the call; a
// picture cache, when given, shares pages and PNG bytes with the other
// objects of an export run (and may be shared by threads).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "export/ExportMesh.h"
#include "model/ObjectModels.h"

class GltfSceneBuilder;
class Lista_Mesh;
class Pictures;
struct trLevel;

// Adds the moveable's parts as nodes named name + " part N", posed in the
// first frame of its first animation (the tree's offsets when it has none)
// and nested as its mesh tree, the root part under parent (-1: the scene's
// root); part i shows the glTF mesh partMeshes[i] (-1 or missing: none).
// Returns the node of each part.
std::vector<int> AddMoveableParts(GltfSceneBuilder& builder, const ObjectLibrary& library, const MoveableModel& model,
                                  const std::vector<int>& partMeshes, const std::string& name, int parent,
                                  double scale);

// The glTF model of the moveable (the player drawn with object 8's meshes).
// Throws ExportError when a part's mesh cannot be converted.
tinygltf::Model BuildObjectModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                 const MoveableModel& model, const ExportOptions& options,
                                 Pictures* pictures = nullptr);

// Writes the moveable as .glb, or as .gltf with a .bin of the same stem
// (pictures inside the .bin), staged and renamed into place. Throws
// ExportError for OBJ or a failed write.
void ExportObjectToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                        const MoveableModel& model, const std::filesystem::path& file, const ExportOptions& options,
                        Pictures* pictures = nullptr);

// "moveable_0443": the file name of a moveable in a folder, without extension.
std::string ObjectFileStem(uint32_t objectID);
