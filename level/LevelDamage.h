// What the reading of a level noticed to be damaged. The values read stay
// exactly as the reading left them; each entry only says what was cut and
// where, so that a viewer or a tool can tell a damaged level from a whole one.
#pragma once

#include <string>
#include <vector>

enum class DamageKind {
    // where: the chunk ("textiles32", "textiles16", "miscTextiles",
    // "levelData"). zlib's uncompress reported an error.
    ChunkNotInflated,
    // where: the chunk. The stream ended cleanly before its declared size.
    ChunkShort,
    // where: the chunk at which the level-data chunk lost all its bytes: one
    // whose packed size runs past the end of the file, or the level-data
    // chunk itself when the file ends before its stream or its packed size
    // is 0.
    NoLevelData,
    // where: the field or table of the level-data block in which the walk
    // ran out, e.g. "object textures" or "room 3".
    LevelDataEnds,
    // where: the dropped mesh, e.g. "mesh 176". The last mesh record does not
    // fit into the mesh data and is not listed.
    MeshRecordDropped,
    // where: the room, e.g. "room 3". Its numDataWords differs from the
    // 16-bit words it holds from numVertices to the end of its sprites; the
    // walk reads the room by its counts all the same.
    RoomDataWords,
};

struct LevelDamage {
    DamageKind kind;
    std::string where;
    std::string detail;  // numbers that locate it, for people; may be empty

    bool operator==(const LevelDamage&) const = default;
};

// One line for people, e.g. "damaged: level data ends in the object textures
// (the block has 5000 bytes; they start at byte 4900)".
std::string DamageText(const LevelDamage& damage);

// The kind as a stable identifier for machine-readable output, e.g.
// "levelDataEnds".
const char* DamageKindName(DamageKind kind);
