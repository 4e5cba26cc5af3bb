// What the viewer and tr4mesh tell about one mesh: its counts, the texture
// pages its faces use, its stored centre and radius, and the objects of the
// level that use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelObjects.h"
#include "level/Lista_Mesh.h"

struct trLevel;

struct MeshFacts {
    int16_t numVertices = 0;
    int16_t numNormals = 0;  // negative: -numNormals light values instead
    int16_t numTexturedQuads = 0;
    int16_t numTexturedTriangles = 0;
    // The pages the faces are drawn with, ascending, each once; faces whose
    // object texture does not exist use none.
    std::vector<uint16_t> pages;
    trMeshCentre centre{};
    uint32_t radius = 0;
    std::vector<MeshUser> usedBy;
};

MeshFacts CollectMeshFacts(const trMesh& mesh, const trLevel& level, std::vector<MeshUser> usedBy);

// The facts of every mesh of the list, the users found through the level's
// mesh pointer table (FindMeshUsers).
std::vector<MeshFacts> CollectAllMeshFacts(const Lista_Mesh& list, const trLevel& level);

// One line per fact, as the window lists them:
//   "vertices: 4", "normals: 4" (or "light values: 3"), "textured quads: 1",
//   "textured triangles: 2", "pages: 0, 3" (or "pages: none"),
//   "centre: (-5, 6, -7) radius 141", then "used by moveable 443 part 0"
//   for each user, or "used by nothing".
std::vector<std::string> MeshFactLines(const MeshFacts& facts);
