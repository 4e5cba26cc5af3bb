/*
 * Turns the level's moveable and static mesh tables into typed records and finds, for each mesh of
 * the mesh list, the objects that use it. FindMeshUsers splits the mesh data as ParseMeshes would,
 * through FitMeshRecords, and builds a MeshPointerMap that turns each pointer-table entry into a
 * list position by binary search over record starts. Moveable parts are gathered first, then
 * statics. A table where the level-data walk ran out gives no records.
 */
#include "level/LevelObjects.h"

#include <algorithm>
#include <memory>

#include "level/Bytes.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"

namespace {

// Fields sit at byte offsets 0, 4, 6, 8, 12 and 16 of the 18-byte record, in MoveableRecord's
// member order.
MoveableRecord DecodeMoveable(const trMoveable& record) {
    const uint8_t* b = record.bytes;
    return MoveableRecord{ReadU32(b, 0), ReadU16(b, 4), ReadU16(b, 6), ReadU32(b, 8), ReadU32(b, 12), ReadU16(b, 16)};
}

StaticMeshRecord DecodeStaticMesh(const trStaticMesh& record) {
    return StaticMeshRecord{ReadU32(record.bytes, 0), ReadU16(record.bytes, 4)};
}

}  // namespace

// True unless a LevelDataEnds damage entry names this table.
bool TableFilled(const trLevel& level, const char* table) {
    return std::none_of(level.damage.begin(), level.damage.end(), [table](const LevelDamage& damage) {
        return damage.kind == DamageKind::LevelDataEnds && damage.where == table;
    });
}

std::vector<MoveableRecord> ReadMoveables(const trLevel& level) {
    std::vector<MoveableRecord> moveables;
    // Skips the table the block ran out in, so its zero-filled records are never decoded.
    if (!TableFilled(level, "moveables")) {
        return moveables;
    }
    moveables.reserve(level.moveables.size());
    for (const trMoveable& record : level.moveables) {
        moveables.push_back(DecodeMoveable(record));
    }
    return moveables;
}

std::vector<StaticMeshRecord> ReadStaticMeshes(const trLevel& level) {
    std::vector<StaticMeshRecord> statics;
    if (!TableFilled(level, "static meshes")) {
        return statics;
    }
    statics.reserve(level.staticMeshes.size());
    for (const trStaticMesh& record : level.staticMeshes) {
        statics.push_back(DecodeStaticMesh(record));
    }
    return statics;
}

MeshPointerMap::MeshPointerMap(const trLevel& level, std::vector<uint32_t> recordOffsets)
    : level_(level), offsets_(std::move(recordOffsets)) {}

int32_t MeshPointerMap::PositionOf(uint64_t pointerIndex) const {
    if (pointerIndex >= level_.meshPointers.size()) {
        return -1;
    }
    const uint32_t offset = level_.meshPointers[pointerIndex];
    // offsets_ must be ascending, as FitMeshRecords gives them. With offsets {0, 40, 96}, an entry
    // of 40 gives position 1, while 50 finds 96 and gives -1.
    const auto found = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    if (found == offsets_.end() || *found != offset) {
        return -1;
    }
    return static_cast<int32_t>(found - offsets_.begin());
}

std::vector<uint32_t> MeshRecordOffsets(const uint8_t* data, uint32_t byteCount) {
    return FitMeshRecords(data, byteCount).recordOffsets;
}

std::vector<std::vector<MeshUser>> FindMeshUsers(const trLevel& level) {
    // The clamp keeps the split within the allocated block; meshDataBytes is 0 when the mesh-data
    // read was refused.
    const auto bytes = static_cast<uint32_t>(std::min<std::size_t>(level.meshDataBytes, level.meshData.byteCount()));
    const MeshPointerMap map(level, MeshRecordOffsets(level.meshData.bytes(), bytes));
    std::vector<std::vector<MeshUser>> users(map.meshCount());
    const auto addUser = [&](uint64_t pointerIndex, const MeshUser& user) {
        const int32_t position = map.PositionOf(pointerIndex);
        if (position >= 0) {
            users[static_cast<std::size_t>(position)].push_back(user);
        }
    };
    for (const MoveableRecord& moveable : ReadMoveables(level)) {
        for (uint32_t part = 0; part < moveable.numMeshes; ++part) {
            // Summed in 64 bits so that startingMesh 65535 plus a part cannot wrap back to a low
            // entry.
            addUser(uint64_t{moveable.startingMesh} + part, {MeshUser::Kind::Moveable, moveable.objectID, part});
        }
    }
    for (const StaticMeshRecord& staticMesh : ReadStaticMeshes(level)) {
        addUser(staticMesh.mesh, {MeshUser::Kind::Static, staticMesh.id, 0});
    }
    return users;
}

std::string DescribeMeshUser(const MeshUser& user) {
    if (user.kind == MeshUser::Kind::Static) {
        return "static " + std::to_string(user.objectID);
    }
    return "moveable " + std::to_string(user.objectID) + " part " + std::to_string(user.part);
}
