// Writer-made levels with moveables for the model tests.
#pragma once

#include <memory>
#include <vector>

#include "level/Lista_Mesh.h"
#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "tests/level/LevelTestSupport.h"

// A mesh of one vertex.
inline MeshDescription PointMesh(ShortVector vertex) {
    MeshDescription mesh;
    mesh.vertices = {vertex};
    return mesh;
}

inline std::unique_ptr<Lista_Mesh> ParseLevelMeshes(const trLevel& level) {
    Lista_Mesh* parsed = nullptr;
    ParseMeshes(level.meshData.bytes(), level.meshDataBytes, parsed);
    return std::unique_ptr<Lista_Mesh>(parsed);
}
