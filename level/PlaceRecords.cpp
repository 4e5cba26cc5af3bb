/*
 * Turns the fixed-size raw room and item records of trLevel into the typed values of
 * PlaceRecords.h by reading each field at its fixed byte offset. Small helpers read signed or
 * unsigned 16- and 32-bit values and triples of them, and each public decoder names the offsets of
 * its record's layout. The values read are not checked here.
 */
#include "level/PlaceRecords.h"

#include "level/Bytes.h"

namespace {

uint16_t U16(const uint8_t* bytes, std::size_t at) { return ReadU16(bytes, at); }

int16_t I16(const uint8_t* bytes, std::size_t at) { return static_cast<int16_t>(ReadU16(bytes, at)); }

int32_t I32(const uint8_t* bytes, std::size_t at) { return static_cast<int32_t>(ReadU32(bytes, at)); }

std::array<int16_t, 3> ShortTriple(const uint8_t* bytes, std::size_t at) {
    return {I16(bytes, at), I16(bytes, at + 2), I16(bytes, at + 4)};
}

std::array<int32_t, 3> LongTriple(const uint8_t* bytes, std::size_t at) {
    return {I32(bytes, at), I32(bytes, at + 4), I32(bytes, at + 8)};
}

template <std::size_t Corners, std::size_t Size>
RoomFaceRecord DecodeFace(const trRawRecord<Size>& record) {
    // Rectangles (10 bytes, 4 corners) and triangles (8 bytes, 3 corners) both hold one 16-bit
    // index per corner followed by the texture word, so a mismatched pairing fails to compile.
    static_assert(Size == Corners * 2 + 2);
    RoomFaceRecord face;
    face.cornerCount = Corners;
    for (std::size_t c = 0; c < Corners; ++c) {
        face.indices[c] = U16(record.bytes, 2 * c);
    }
    face.texture = U16(record.bytes, 2 * Corners);
    return face;
}

}  // namespace

RoomInfo DecodeRoomInfo(const trRoom& room) {
    return {I32(room.info, 0), I32(room.info, 4), I32(room.info, 8), I32(room.info, 12)};
}

RoomVertexRecord DecodeRoomVertex(const trRoomVertex& record) {
    // Bytes 6 to 9 lie between the position and the colour and are not decoded.
    return {ShortTriple(record.bytes, 0), U16(record.bytes, 10)};
}

RoomFaceRecord DecodeRoomFace(const trRoomRectangle& record) { return DecodeFace<4>(record); }

RoomFaceRecord DecodeRoomFace(const trRoomTriangle& record) { return DecodeFace<3>(record); }

PortalRecord DecodePortal(const trRoomPortal& record) {
    PortalRecord portal;
    portal.adjoiningRoom = U16(record.bytes, 0);
    portal.normal = ShortTriple(record.bytes, 2);
    // Corner c starts at byte 8 + 6c, so the fourth corner ends at byte 32, the record's whole
    // size.
    for (std::size_t c = 0; c < portal.corners.size(); ++c) {
        portal.corners[c] = ShortTriple(record.bytes, 8 + 6 * c);
    }
    return portal;
}

RoomStaticRecord DecodeRoomStatic(const trRoomStatic& record) {
    const uint8_t* b = record.bytes;
    return {LongTriple(b, 0), U16(b, 12), U16(b, 14), U16(b, 16), U16(b, 18)};
}

ItemRecord DecodeItem(const trItem& record) {
    const uint8_t* b = record.bytes;
    return {I16(b, 0), I16(b, 2), LongTriple(b, 4), U16(b, 16), I16(b, 18), I16(b, 20), U16(b, 22)};
}
