/*
 * Packs moveable and static mesh descriptions into flat little-endian byte arrays. Each input
 * entry becomes one fixed-size record, in input order, with no count or header, so an empty vector
 * encodes to no bytes.
 */
#include "level/writer/ObjectRecords.h"

#include "level/Bytes.h"

std::vector<uint8_t> EncodeMoveables(const std::vector<MoveableDescription>& moveables) {
    std::vector<uint8_t> out;
    for (const MoveableDescription& m : moveables) {
        // Each moveable takes 18 bytes, 4+2+2+4+4+2, in field order.
        PutLittleEndian(out, m.objectID, 4);
        PutLittleEndian(out, m.numMeshes, 2);
        PutLittleEndian(out, m.startingMesh, 2);
        PutLittleEndian(out, m.meshTree, 4);
        PutLittleEndian(out, m.frameOffset, 4);
        PutLittleEndian(out, m.animation, 2);
    }
    return out;
}

std::vector<uint8_t> EncodeStaticMeshes(const std::vector<StaticMeshDescription>& statics) {
    std::vector<uint8_t> out;
    for (const StaticMeshDescription& s : statics) {
        PutLittleEndian(out, s.id, 4);
        PutLittleEndian(out, s.mesh, 2);
        // Exactly 12 box shorts are always written: missing ones become 0 and any past the twelfth
        // are dropped, so each record stays 32 bytes.
        for (int i = 0; i < 12; ++i) {
            const int16_t value = i < static_cast<int>(s.boxes.size()) ? s.boxes[static_cast<std::size_t>(i)] : 0;
            PutLittleEndian(out, static_cast<uint16_t>(value), 2);
        }
        PutLittleEndian(out, s.flags, 2);
    }
    return out;
}
