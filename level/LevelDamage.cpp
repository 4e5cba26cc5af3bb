/*
 * Builds the text shown for each kind of level damage. WhatWasCut gives the part that depends on
 * the kind and where; DamageText prefixes "damaged: " and appends the detail in parentheses when
 * there is one; DamageKindName gives the fixed identifier of each kind for machine-readable
 * output.
 */
#include "level/LevelDamage.h"

namespace {

std::string WhatWasCut(const LevelDamage& damage) {
    switch (damage.kind) {
        case DamageKind::ChunkNotInflated:
            return "chunk " + damage.where + " does not inflate";
        case DamageKind::ChunkShort:
            return "chunk " + damage.where + " inflates to fewer bytes than declared";
        case DamageKind::NoLevelData:
            return "no level data, cut at chunk " + damage.where;
        case DamageKind::LevelDataEnds:
            return "level data ends in the " + damage.where;
        case DamageKind::MeshRecordDropped:
            return damage.where + " does not fit in the mesh data and is dropped";
        case DamageKind::RoomDataWords:
            return damage.where + " does not hold the data words it declares";
    }
    // Reached only for a value outside the enumerators, which the switch does not cover.
    return "unknown damage in " + damage.where;
}

}  // namespace

std::string DamageText(const LevelDamage& damage) {
    std::string text = "damaged: " + WhatWasCut(damage);
    // An empty detail adds nothing, so the line then ends right after where.
    if (!damage.detail.empty()) {
        text += " (" + damage.detail + ")";
    }
    return text;
}

const char* DamageKindName(DamageKind kind) {
    switch (kind) {
        case DamageKind::ChunkNotInflated:
            return "chunkNotInflated";
        case DamageKind::ChunkShort:
            return "chunkShort";
        case DamageKind::NoLevelData:
            return "noLevelData";
        case DamageKind::LevelDataEnds:
            return "levelDataEnds";
        case DamageKind::MeshRecordDropped:
            return "meshRecordDropped";
        case DamageKind::RoomDataWords:
            return "roomDataWords";
    }
    // As in WhatWasCut, only a value outside the enumerators gets here.
    return "unknown";
}
