// The whole level as one glTF 2.0 scene: a node per room drawn by default
// ("Room 12"), showing the room's faces lit by its vertex light (COLOR_0,
// the multiplier of scene/RoomLight.h up to 1, as glTF's colours stop
// there); under it a node per static standing
// in it ("Room 12 static 0 (Objeto:57)") and per item placed in it
// ("Item 7 (moveable 443)"), the item's parts as nodes under the item's,
// posed in the first frame of its first animation. Every level mesh a
// static or a part shows is one glTF mesh, however many nodes show it.
// Rooms keep their vertices in level coordinates, so a static's or an
// item's translation is its placement. Positions and transforms take the
// mesh export's change of axes (geometry/Axes.h) and scale; double-sided
// faces get double-sided materials. With an atlas, one atlas holds the
// texture areas of every room and mesh.
//
// Damaged input: what the scene left out is not written; a static or a
// part whose mesh is missing or has no faces is a node without a mesh. The
// level, meshes, library and scene are read only and must outlive the call;
// the scene must have been built from that level and library.
#pragma once

#include <cstddef>
#include <filesystem>

#include <tiny_gltf.h>

#include "export/ExportMesh.h"

class Lista_Mesh;
class ObjectLibrary;
class Pictures;
struct LevelScene;
struct trLevel;

struct LevelSceneOptions {
    ExportOptions file;  // glTF only: glb or gltf
    bool statics = true;
    bool items = true;
};

// What a level scene export wrote.
struct LevelSceneCounts {
    std::size_t rooms = 0;
    std::size_t statics = 0;
    std::size_t items = 0;
};

// The level's glTF model, and what it holds. Throws ExportError when the
// atlas would exceed kMaxAtlasSide on a side.
tinygltf::Model BuildLevelSceneModel(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                     const LevelScene& scene, const LevelSceneOptions& options,
                                     LevelSceneCounts* counts = nullptr, Pictures* pictures = nullptr);

// Writes the level as .glb, or as .gltf with a .bin of the same stem
// (pictures inside the .bin), staged and renamed into place. Throws
// ExportError for OBJ or a failed write.
LevelSceneCounts ExportLevelSceneToFile(const trLevel& level, const Lista_Mesh* meshes, const ObjectLibrary& library,
                                        const LevelScene& scene, const std::filesystem::path& file,
                                        const LevelSceneOptions& options);
