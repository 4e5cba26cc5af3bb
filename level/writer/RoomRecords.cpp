/*
 * Turns room and item descriptions into the little-endian byte layouts the level writer stores,
 * with one encoder per record array; EncodeRoom runs the room encoders in turn. Signed fields are
 * written as their two's complement bits, so -1 becomes FF FF. Records are joined without a count,
 * so an empty vector encodes to zero bytes.
 */
#include "level/writer/RoomRecords.h"

#include <algorithm>

#include "level/Bytes.h"

namespace {

void PutShort(std::vector<uint8_t>& out, int16_t value) { PutLittleEndian(out, static_cast<uint16_t>(value), 2); }

void PutLong(std::vector<uint8_t>& out, int32_t value) { PutLittleEndian(out, static_cast<uint32_t>(value), 4); }

void PutShortVector(std::vector<uint8_t>& out, const ShortVector& v) {
    PutShort(out, v.x);
    PutShort(out, v.y);
    PutShort(out, v.z);
}

// Texture bits outside kRoomFaceTextureMask are dropped before kDoubleSidedBit is ORed in.
uint16_t TextureWord(uint16_t texture, bool doubleSided) {
    return static_cast<uint16_t>((texture & kRoomFaceTextureMask) | (doubleSided ? kDoubleSidedBit : 0));
}

// Rectangles and triangles share this encoder; the size of face.indices sets the record: 4*2+2 =
// 10 bytes or 3*2+2 = 8.
template <class Face>
std::vector<uint8_t> EncodeFaces(const std::vector<Face>& faces) {
    std::vector<uint8_t> out;
    for (const Face& face : faces) {
        for (uint16_t index : face.indices) PutLittleEndian(out, index, 2);
        PutLittleEndian(out, TextureWord(face.texture, face.doubleSided), 2);
    }
    return out;
}

}  // namespace

// The four longs are built in a vector and then copied into the fixed 16 bytes; x = 1024 starts
// the record with 00 04 00 00.
std::array<uint8_t, 16> EncodeRoomInfo(const RoomInfoDescription& info) {
    std::vector<uint8_t> out;
    for (int32_t value : {info.x, info.z, info.yBottom, info.yTop}) PutLong(out, value);
    std::array<uint8_t, 16> bytes{};
    std::copy(out.begin(), out.end(), bytes.begin());
    return bytes;
}

std::vector<uint8_t> EncodeRoomVertices(const std::vector<RoomVertexDescription>& vertices) {
    std::vector<uint8_t> out;
    for (const RoomVertexDescription& v : vertices) {
        PutShortVector(out, v.position);
        PutShort(out, v.lighting);
        PutLittleEndian(out, v.attributes, 2);
        PutLittleEndian(out, v.colour, 2);
    }
    return out;
}

std::vector<uint8_t> EncodeRoomRectangles(const std::vector<RoomRectangleDescription>& rectangles) {
    return EncodeFaces(rectangles);
}

std::vector<uint8_t> EncodeRoomTriangles(const std::vector<RoomTriangleDescription>& triangles) {
    return EncodeFaces(triangles);
}

// Each portal takes 32 bytes (2+6+4*6), with its corners in the order given.
std::vector<uint8_t> EncodePortals(const std::vector<PortalDescription>& portals) {
    std::vector<uint8_t> out;
    for (const PortalDescription& portal : portals) {
        PutLittleEndian(out, portal.adjoiningRoom, 2);
        PutShortVector(out, portal.normal);
        for (const ShortVector& corner : portal.corners) PutShortVector(out, corner);
    }
    return out;
}

std::vector<uint8_t> EncodeRoomStatics(const std::vector<RoomStaticDescription>& statics) {
    std::vector<uint8_t> out;
    for (const RoomStaticDescription& s : statics) {
        for (int32_t value : {s.x, s.y, s.z}) PutLong(out, value);
        for (uint16_t value : {s.rotation, s.intensity1, s.intensity2, s.objectID}) PutLittleEndian(out, value, 2);
    }
    return out;
}

// Each item takes 24 bytes: 2+2+12+6+2.
std::vector<uint8_t> EncodeItems(const std::vector<ItemDescription>& items) {
    std::vector<uint8_t> out;
    for (const ItemDescription& item : items) {
        PutShort(out, item.objectID);
        PutShort(out, item.room);
        for (int32_t value : {item.x, item.y, item.z}) PutLong(out, value);
        for (int16_t value : {item.angle, item.intensity, item.ocb}) PutShort(out, value);
        PutLittleEndian(out, item.flags, 2);
    }
    return out;
}

// roomFlags holds only kWaterFlag or 0; every other field not set here keeps its RoomDescription
// default.
RoomDescription EncodeRoom(const RoomGeometryDescription& room) {
    RoomDescription out;
    out.info = EncodeRoomInfo(room.info);
    out.vertices = EncodeRoomVertices(room.vertices);
    out.rectangles = EncodeRoomRectangles(room.rectangles);
    out.triangles = EncodeRoomTriangles(room.triangles);
    out.portals = EncodePortals(room.portals);
    out.statics = EncodeRoomStatics(room.statics);
    out.alternateRoom = room.alternateRoom;
    out.roomFlags = room.water ? kWaterFlag : 0;
    return out;
}
