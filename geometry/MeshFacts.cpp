/*
 * Gathers what is told about each mesh: counts copied from the mesh, the sorted distinct texture
 * pages its faces resolve to through the level's object textures, its stored centre and radius,
 * and its users. CollectAllMeshFacts finds every mesh's users once through FindMeshUsers and hands
 * each list to CollectMeshFacts for the mesh at the same index. MeshFactLines then turns one
 * MeshFacts into the text lines the window shows.
 */
#include "geometry/MeshFacts.h"

#include <algorithm>
#include <utility>

#include "geometry/FaceTexture.h"
#include "level/trLevel.h"

namespace {

// The page of each face as the buffers take it.
template <class Face>
void AddPages(const std::vector<Face>& faces, uint16_t pageMask, const trLevel& level, std::vector<uint16_t>& pages) {
    // A face whose object texture FindObjectTexture cannot find adds no page, so a mesh with only
    // such faces ends with an empty list.
    for (const Face& face : faces) {
        if (const trObjectTexture* texture = FindObjectTexture(face.texture, level)) {
            // The mask keeps only the page bits of the tile field; quads and triangles are given
            // different masks by their callers.
            pages.push_back(static_cast<uint16_t>(texture->tile & pageMask));
        }
    }
}

// Example: pages {0, 3} give "0, 3"; an empty list gives "none".
std::string JoinPages(const std::vector<uint16_t>& pages) {
    if (pages.empty()) {
        return "none";
    }
    std::string joined;
    for (uint16_t page : pages) {
        joined += (joined.empty() ? "" : ", ") + std::to_string(page);
    }
    return joined;
}

}  // namespace

MeshFacts CollectMeshFacts(const trMesh& mesh, const trLevel& level, std::vector<MeshUser> usedBy) {
    MeshFacts facts;
    facts.numVertices = mesh.numVertices;
    facts.numNormals = mesh.numNormals;
    facts.numTexturedQuads = mesh.numTexturedQuads;
    facts.numTexturedTriangles = mesh.numTexturedTriangles;
    AddPages(mesh.texturedQuads, kQuadPageMask, level, facts.pages);
    AddPages(mesh.texturedTriangles, kTrianglePageMask, level, facts.pages);
    // Quads and triangles append in face order, so sorting and then erasing the adjacent repeats
    // that std::unique leaves yields each page once, ascending.
    std::sort(facts.pages.begin(), facts.pages.end());
    facts.pages.erase(std::unique(facts.pages.begin(), facts.pages.end()), facts.pages.end());
    facts.centre = mesh.centre;
    facts.radius = mesh.radius;
    facts.usedBy = std::move(usedBy);
    return facts;
}

std::vector<MeshFacts> CollectAllMeshFacts(const Lista_Mesh& list, const trLevel& level) {
    std::vector<std::vector<MeshUser>> users = FindMeshUsers(level);
    std::vector<MeshFacts> all;
    all.reserve(static_cast<std::size_t>(list.GetCount()));
    // Stops at the first index the list cannot return, so the result can be shorter than GetCount.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        trMesh* mesh = nullptr;
        if (list.GetMesh(i, mesh) == 0) {
            break;
        }
        const auto position = static_cast<std::size_t>(i);
        // Each user list is moved out of the table, which is used only once; a mesh past the
        // table's end gets no users.
        all.push_back(CollectMeshFacts(*mesh, level, position < users.size() ? std::move(users[position])
                                                                             : std::vector<MeshUser>{}));
    }
    return all;
}

std::vector<std::string> MeshFactLines(const MeshFacts& facts) {
    std::vector<std::string> lines;
    lines.push_back("vertices: " + std::to_string(facts.numVertices));
    // A negative count means light values instead of normals: -3 prints "light values: 3".
    if (facts.numNormals < 0) {
        lines.push_back("light values: " + std::to_string(-int32_t{facts.numNormals}));
    } else {
        lines.push_back("normals: " + std::to_string(facts.numNormals));
    }
    lines.push_back("textured quads: " + std::to_string(facts.numTexturedQuads));
    lines.push_back("textured triangles: " + std::to_string(facts.numTexturedTriangles));
    lines.push_back("pages: " + JoinPages(facts.pages));
    lines.push_back("centre: (" + std::to_string(facts.centre.x) + ", " + std::to_string(facts.centre.y) + ", " +
                    std::to_string(facts.centre.z) + ") radius " + std::to_string(facts.radius));
    if (facts.usedBy.empty()) {
        lines.push_back("used by nothing");
    }
    for (const MeshUser& user : facts.usedBy) {
        lines.push_back("used by " + DescribeMeshUser(user));
    }
    return lines;
}
