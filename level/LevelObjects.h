// The level's objects as typed records: moveables (animated objects built
// from several meshes) and static meshes (one unposed mesh each), and which
// of them use each mesh of the mesh list.
//
// Every value comes from the stored arrays; an index that points outside an
// array is reported as "no such mesh", never followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Lista_Mesh;
struct trLevel;

// One 18-byte moveable record.
struct MoveableRecord {
    uint32_t objectID = 0;
    uint16_t numMeshes = 0;
    uint16_t startingMesh = 0;  // index into the mesh pointer table
    uint32_t meshTree = 0;      // index in 32-bit words into the mesh-tree words
    uint32_t frameOffset = 0;   // byte offset into the frame words
    uint16_t animation = 0;     // first animation record; kNoAnimation for none
};
constexpr uint16_t kNoAnimation = 0xFFFF;

// The leading fields of one 32-byte static mesh record.
struct StaticMeshRecord {
    uint32_t id = 0;
    uint16_t mesh = 0;  // index into the mesh pointer table
};

// Whether the level-data walk filled the named table ("moveables", "static
// meshes", "animations"). In the table where the block ran out no record
// came from the block: the array holds only zeros, as many as the count
// declared (up to gigabytes, never touched).
bool TableFilled(const trLevel& level, const char* table);

// The records of a filled table; none from the table where the block ran out.
std::vector<MoveableRecord> ReadMoveables(const trLevel& level);
std::vector<StaticMeshRecord> ReadStaticMeshes(const trLevel& level);

// Maps mesh pointer table entries (byte offsets into the mesh data) to
// positions in the mesh list.
class MeshPointerMap {
public:
    // recordOffsets: the byte offset of each mesh record, in list order.
    MeshPointerMap(const trLevel& level, std::vector<uint32_t> recordOffsets);
    // Position of the mesh that pointer-table entry pointerIndex names, or -1
    // when the entry is outside the table or names no record start.
    int32_t PositionOf(uint64_t pointerIndex) const;
    std::size_t meshCount() const { return offsets_.size(); }

private:
    const trLevel& level_;
    std::vector<uint32_t> offsets_;
};

// The byte offset of each record that ParseMeshes keeps from the same bytes.
std::vector<uint32_t> MeshRecordOffsets(const uint8_t* data, uint32_t byteCount);

// One object that uses a mesh: a moveable's part, or a static mesh.
struct MeshUser {
    enum class Kind { Moveable, Static };
    Kind kind = Kind::Moveable;
    uint32_t objectID = 0;  // moveable object id, or static mesh id
    uint32_t part = 0;      // the moveable's mesh number; 0 for a static
    bool operator==(const MeshUser&) const = default;
};

// For each mesh of the level's mesh list (parsed from meshDataBytes of
// meshData), the objects that use it, moveables first, in table order.
std::vector<std::vector<MeshUser>> FindMeshUsers(const trLevel& level);

// "moveable 443 part 3" or "static 12".
std::string DescribeMeshUser(const MeshUser& user);
