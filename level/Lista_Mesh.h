// The meshes of a level, split out of its mesh-data block, in block order.
// A mesh's position in the list is its number everywhere else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "level/RecordSizes.h"

// The mesh list's buffers are device objects: they are made by BuildBuffers
// (geometry/BuildBuffers.h) and held here through MeshListBuffers. This
// library only names them.
class dxBufferTextura;

struct trMeshVertex {
    int16_t x, y, z;
};

struct trMeshNormal {
    int16_t x, y, z;
};

struct trTexturedQuad {
    uint16_t indices[4];  // into the mesh's vertices, in order around the quad
    uint16_t texture;     // into the level's object textures, all 16 bits
    uint16_t effects;
};

struct trTexturedTriangle {
    uint16_t indices[3];
    uint16_t texture;
    uint16_t effects;
};

// The records are copied straight from the little-endian block.
static_assert(sizeof(trMeshVertex) == RecordSize::MeshVertex);
static_assert(sizeof(trMeshNormal) == RecordSize::MeshNormal);
static_assert(sizeof(trTexturedQuad) == RecordSize::TexturedQuad);
static_assert(sizeof(trTexturedTriangle) == RecordSize::TexturedTriangle);

struct trMeshCentre {
    int16_t x, y, z;
};

// One mesh record. Each array holds exactly its count of entries when the
// count is above 0 and is empty otherwise; a negative numNormals means
// -numNormals light values instead of normals.
struct trMesh {
    trMeshCentre centre{};
    uint32_t radius = 0;
    int16_t numVertices = 0;
    std::vector<trMeshVertex> vertices;
    int16_t numNormals = 0;
    std::vector<trMeshNormal> normals;
    std::vector<uint16_t> lights;
    int16_t numTexturedQuads = 0;
    std::vector<trTexturedQuad> texturedQuads;
    int16_t numTexturedTriangles = 0;
    std::vector<trTexturedTriangle> texturedTriangles;
};

// The name of the mesh at that position wherever it is shown or written:
// "Objeto:" followed by the number ("Objeto:12").
std::string MeshLabel(int64_t position);

struct MeshNode {
    std::unique_ptr<trMesh> mesh;
    std::unique_ptr<MeshNode> next;
};

// The device side of a mesh list: one buffer per mesh, attached by
// BuildBuffers. The list keeps it and destroys it before its meshes.
class MeshListBuffers {
public:
    virtual ~MeshListBuffers() = default;
    // The buffer of the mesh at position; null outside the list.
    virtual dxBufferTextura* Get(int32_t position) const = 0;
};

// The meshes in block order: nodes linked from head, and beside them the
// mesh of each position, so that a lookup by position takes constant time.
class Lista_Mesh {
public:
    Lista_Mesh();
    // Destroys the buffers (with their polygons and vertex buffers), then the
    // meshes. Never touches texture pages.
    ~Lista_Mesh();
    Lista_Mesh(const Lista_Mesh&) = delete;
    Lista_Mesh& operator=(const Lista_Mesh&) = delete;

    // Puts the mesh after the last one; the list takes ownership.
    void Append(std::unique_ptr<trMesh> mesh);

    // Stores the mesh at position in out and returns 1; returns 0 and leaves
    // out unchanged when there is no such position.
    int GetMesh(int32_t position, trMesh*& out) const;

    int32_t GetCount() const { return count; }
    // The first node, to walk the meshes in order; null while empty.
    const MeshNode* GetHead() const { return head.get(); }

    // The buffer of the mesh at position; null before BuildBuffers or for a
    // position outside 0..count-1.
    dxBufferTextura* GetBuffer(int32_t position) const;
    // Keeps the buffers made for these meshes, destroying any attached
    // before (null: none).
    void AttachBuffers(std::unique_ptr<MeshListBuffers> made) { buffers = std::move(made); }

private:
    std::unique_ptr<MeshNode> head;
    MeshNode* tail = nullptr;
    int32_t count = 0;
    // The mesh of each position, in the nodes' order.
    std::vector<trMesh*> positions;
    // Null until BuildBuffers.
    std::unique_ptr<MeshListBuffers> buffers;
};

// Splits a mesh-data block of byteCount bytes into a new list stored in list.
// Returns 0, creating nothing, when byteCount is 0 (or data is null);
// otherwise 1. A last record that does not fit in the block is dropped and
// nothing outside the block is read.
int ParseMeshes(const uint8_t* data, uint32_t byteCount, Lista_Mesh*& list);

// How ParseMeshes splits the same block, found without copying anything: the
// number of records it keeps, and whether it drops a last record that does
// not fit, with the offset at which that record starts; and where each kept
// record starts.
struct MeshRecordFit {
    int32_t kept = 0;
    bool lastDropped = false;
    uint32_t droppedAt = 0;
    std::vector<uint32_t> recordOffsets;  // where each kept record starts
};
MeshRecordFit FitMeshRecords(const uint8_t* data, uint32_t byteCount);
