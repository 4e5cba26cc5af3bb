// The writer is the source of every other level test's input, so its
// layouts are checked here against hand-counted sizes and offsets.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "level/writer/LevelWriter.h"
#include "level/writer/RoomRecords.h"

namespace {

// Reads a little-endian 32-bit value at a byte offset. The top byte is cast to uint32_t before its
// shift by 24, so a byte of 0x80 or more does not land in the sign bit of a promoted int. The
// shifts by 8 and 16 fit in int as they are.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// One size case for EncodeMeshRecord. The signed normals field chooses between the two kinds of
// per-vertex data: positive gives that many normals, negative gives that many light values, and
// zero gives neither.
struct MeshSizeCase {
    const char* name;
    std::size_t vertices;
    std::ptrdiff_t normals;  // negative: light values
    std::size_t quads;
    std::size_t triangles;
    std::size_t expectedBytes;
};

// The sizes follow from the record traced in MeshRecordFieldOrder. Centre and radius take 10
// bytes, and each of the four counts takes 2, so an empty record holds 18 bytes and is padded to
// 20. Vertices and normals take 6 bytes each, lights 2, and a triangle 10. So "lights and a
// triangle" is 18 + 18 + 6 + 10 = 52, which needs no filler. Two lights give 22, which is padded
// to 24.
const MeshSizeCase kMeshSizes[] = {
    {"empty record gets filler", 0, 0, 0, 0, 20},
    {"one vertex needs no filler", 1, 0, 0, 0, 24},
    {"lights and a triangle", 3, -3, 0, 1, 52},
    {"three normals", 0, 3, 0, 0, 36},
    {"two lights get filler", 0, -2, 0, 0, 24},
    {"one quad", 0, 0, 1, 0, 32},
};

// Besides the exact size, every record must end on a 4-byte boundary. Mesh pointers are byte
// offsets of records in the mesh data, so the padding decides where the next record starts.
TEST(LevelWriterTest, MeshRecordSizes) {
    for (const MeshSizeCase& c : kMeshSizes) {
        SCOPED_TRACE(c.name);
        MeshDescription mesh;
        mesh.vertices.resize(c.vertices);
        if (c.normals > 0) mesh.normals.resize(static_cast<std::size_t>(c.normals));
        if (c.normals < 0) mesh.lights.resize(static_cast<std::size_t>(-c.normals));
        mesh.quads.resize(c.quads);
        mesh.triangles.resize(c.triangles);
        const std::vector<uint8_t> record = EncodeMeshRecord(mesh);
        EXPECT_EQ(record.size(), c.expectedBytes);
        EXPECT_EQ(record.size() % 4, 0u);
    }
}

// Traces a record byte by byte. A lights record writes its count negated, so one light is written
// as N = -1 and the light -7 as 0xF9, 0xFF. The quad count override of -5 is written where the
// real count 0 would go, and no quad bytes follow it. The record comes to 36 bytes, so no filler
// is appended.
TEST(LevelWriterTest, MeshRecordFieldOrder) {
    MeshDescription mesh;
    mesh.centre = {1, -2, 3};
    mesh.radius = 0x0A0B0C0D;
    mesh.vertices = {{4, 5, 6}};
    mesh.lights = {-7};
    mesh.triangles = {{{8, 9, 10}, 11, 12}};
    mesh.countOverrides[MeshCount::TexturedQuads] = -5;
    const std::vector<uint8_t> r = EncodeMeshRecord(mesh);
    const std::vector<uint8_t> expected = {1, 0, 0xFE, 0xFF, 3, 0, 0x0D, 0x0C, 0x0B, 0x0A,  // centre, radius
                                           1, 0, 4, 0, 5, 0, 6, 0,                          // V, vertex
                                           0xFF, 0xFF, 0xF9, 0xFF,                          // N = -1, light
                                           0xFB, 0xFF,                                      // Q overridden
                                           1, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0};          // T, triangle
    EXPECT_EQ(r, expected);
}

// Every room record and the item in the byte order of the format, and a
// room's numDataWords counting its four counts and their arrays.
TEST(LevelWriterTest, RoomRecordFieldOrder) {
    // Room info is four little-endian int32 values in the order x, z, yBottom, yTop, so 0x01020304
    // comes out as 4, 3, 2, 1.
    EXPECT_EQ(EncodeRoomInfo({.x = 0x01020304, .z = -2, .yBottom = 5, .yTop = -6}),
              (std::array<uint8_t, 16>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF}));
    // A room vertex is three int16 coordinates, two further words, then the colour word.
    // RoomColour(31, 1, 16) packs three 5-bit fields at bits 10, 5 and 0: 0x7C00 + 0x20 + 0x10 =
    // 0x7C30, written as 0x30, 0x7C.
    EXPECT_EQ(EncodeRoomVertices({{{1, -2, 3}, 4, 5, RoomColour(31, 1, 16)}}),
              (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 3, 0, 4, 0, 5, 0, 0x30, 0x7C}));
    // The boolean of a face replaces bit 15 of its texture word. Here true turns 0x0105 into
    // 0x8105, and the triangle below shows false clearing the bit of 0x8007, leaving 7.
    EXPECT_EQ(EncodeRoomRectangles({{{1, 2, 3, 4}, 0x0105, true}}),
              (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 0x05, 0x81}));
    EXPECT_EQ(EncodeRoomTriangles({{{1, 2, 3}, 0x8007, false}}), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 7, 0}));
    // A portal is the adjoining room, a three-word normal and four three-word vertices: 16 words,
    // 32 bytes.
    EXPECT_EQ(EncodePortals({{9, {0, -1, 0}, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, -12}}}}}),
              (std::vector<uint8_t>{9, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0,
                                    5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 0xF4, 0xFF}));
    // A room static is x, y and z as int32, then the rotation, both intensities and objectID as
    // 16-bit words: 20 bytes. z = 0x10000 checks that the third byte is written.
    EXPECT_EQ(EncodeRoomStatics({{.x = 1, .y = -1, .z = 0x10000, .rotation = 0x4000, .intensity1 = 2,
                                  .intensity2 = 3, .objectID = 0x0102}}),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0x40, 2, 0, 3, 0, 2, 1}));
    // An item is objectID and room as int16, x, y and z as int32, then angle, intensity, ocb and
    // flags as 16-bit words: 24 bytes. An angle of -0x4000 is 0xC000.
    EXPECT_EQ(EncodeItems({{.objectID = -1, .room = 2, .x = 3, .y = -4, .z = 5, .angle = -0x4000, .intensity = 6,
                            .ocb = 7, .flags = 0x3E00}}),
              (std::vector<uint8_t>{0xFF, 0xFF, 2, 0, 3, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF,
                                    5, 0, 0, 0, 0, 0xC0, 6, 0, 7, 0, 0, 0x3E}));

    // The sum counts the four count words plus 6 words per vertex, 5 per rectangle, 4 per triangle
    // and 2 per sprite. Setting water is expected to give roomFlags 1.
    RoomGeometryDescription geometry;
    geometry.vertices.resize(3);
    geometry.rectangles.resize(2);
    geometry.triangles.resize(1);
    geometry.alternateRoom = 4;
    geometry.water = true;
    RoomDescription room = EncodeRoom(geometry);
    room.sprites = PatternBytes(1, RecordSize::RoomSprite, 1);
    EXPECT_EQ(RoomDataWords(room), 4 + 3 * 6 + 2 * 5 + 1 * 4 + 1 * 2);
    EXPECT_EQ(room.roomFlags, 1);
    EXPECT_EQ(room.alternateRoom, 4);
    LevelDescription level;
    level.rooms = {room};
    const std::vector<uint8_t> block = EncodeLevelData(level);
    // Offset 4 + 2 + 16 skips the reserved bytes, the room count and the first room's info, and
    // lands on that room's numDataWords.
    EXPECT_EQ(Le32(block, 4 + 2 + 16), RoomDataWords(room));
    // Once numDataWords is set on the description, RoomDataWords returns it in place of the
    // computed value.
    room.numDataWords = 7;
    EXPECT_EQ(RoomDataWords(room), 7u);
}

// The file opens with the 4-byte version, then 16-bit texture counts starting at offset 4, so the
// first chunk header sits at 10. Each header is the declared size and then the packed size, 4
// bytes each, so chunk 0's stream starts at 18. Each chunk's stream must end exactly at the next
// header, and the last one at the numSamples field, which the samples follow directly.
TEST(LevelWriterTest, ContainerLayout) {
    LevelDescription level;
    level.version = {'a', 'b', 'c', 'd'};
    level.numRoomTextiles = 0x0102;
    AppendSolidTile(level.textiles32, 4, 0x11223344);
    AppendSolidTile(level.textiles16, 2, 0x5566);
    level.numSamples = 3;
    level.sampleData = {9, 8, 7};
    const std::vector<uint8_t> file = WriteLevelFile(level);
    const LevelFileLayout layout = DescribeLevelFile(level);

    EXPECT_EQ(file[0], 'a');
    EXPECT_EQ(file[4], 0x02);
    EXPECT_EQ(file[5], 0x01);
    EXPECT_EQ(layout.chunkHeader[0], 10u);
    EXPECT_EQ(layout.chunkData[0], 18u);
    EXPECT_EQ(Le32(file, 10), 262144u);
    EXPECT_EQ(Le32(file, layout.chunkHeader[1]), 131072u);
    for (std::size_t c = 0; c < 4; ++c) {
        const uint32_t packed = Le32(file, layout.chunkHeader[c] + 4);
        EXPECT_EQ(layout.chunkData[c] + packed, c < 3 ? layout.chunkHeader[c + 1] : layout.numSamples);
    }
    // The tile is filled with the value 0x11223344 in little-endian order, so its first byte is
    // the low byte 0x44 and its last byte is the high byte 0x11.
    std::vector<uint8_t> tile(262144);
    uLongf size = tile.size();
    ASSERT_EQ(uncompress(tile.data(), &size, &file[18], Le32(file, 14)), Z_OK);
    EXPECT_EQ(size, 262144u);
    EXPECT_EQ(tile[0], 0x44);
    EXPECT_EQ(tile[262143], 0x11);
    EXPECT_EQ(Le32(file, layout.numSamples), 3u);
    EXPECT_EQ(file.size(), layout.numSamples + 4 + 3);
    EXPECT_EQ(file.back(), 7);
}

TEST(LevelWriterTest, EmptyLevelDataBlockSize) {
    // reserved 4, rooms 2, 11 counts of 4 from floor data to static meshes,
    // sprite marker 3, 7 counts of 4, animated textures 4, texture marker 4,
    // object textures 4, items and AI 8, demo 2, sound map 740, 8, end 6.
    EXPECT_EQ(EncodeLevelData(LevelDescription{}).size(), 4u + 2 + 44 + 3 + 28 + 4 + 4 + 4 + 8 + 2 + 740 + 8 + 6);
}

// The chunk 2 header overrides are written as given, even though they do not match the real
// stream. levelDataCut truncates the encoded block to 3 bytes. CutLevelFile truncates to a length,
// and a length past the end returns the file unchanged.
TEST(LevelWriterTest, DamageOptions) {
    LevelDescription level;
    level.miscTextiles = std::vector<uint8_t>(1000, 1);
    level.chunks[2].declaredSize = 5;
    level.chunks[2].packedSize = 6;
    level.levelDataCut = 3;
    const std::vector<uint8_t> file = WriteLevelFile(level);
    const LevelFileLayout layout = DescribeLevelFile(level);
    EXPECT_EQ(Le32(file, layout.chunkHeader[2]), 5u);
    EXPECT_EQ(Le32(file, layout.chunkHeader[2] + 4), 6u);
    EXPECT_EQ(EncodeLevelData(level).size(), 3u);
    EXPECT_EQ(CutLevelFile(file, 7).size(), 7u);
    EXPECT_EQ(CutLevelFile(file, file.size() + 5), file);

    LevelDescription corrupt = level;
    corrupt.chunks[2].corruptStream = true;
    const std::vector<uint8_t> damaged = WriteLevelFile(corrupt);
    std::vector<uint8_t> out(1000);
    uLongf size = out.size();
    const std::size_t at = layout.chunkData[2];
    // The packed length is taken from the layout of the undamaged level. Marking the stream
    // corrupt is expected not to move the next header.
    const uLong packed = static_cast<uLong>(layout.chunkHeader[3] - at);
    EXPECT_NE(uncompress(out.data(), &size, &damaged[at], packed), Z_OK);
}

// The bytes include 0 and 255, so a text-mode write or a stop at NUL would show up. Once the
// object goes out of scope, opening its path must fail.
TEST(LevelWriterTest, TemporaryFileHoldsTheBytesAndIsRemoved) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 0, 255};
    std::string path;
    {
        TemporaryFile file(bytes);
        path = file.path();
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

// Zones have no count of their own: they follow the overlaps only when the
// box count written is not 0.
TEST(LevelWriterTest, ZonesAreWrittenOnlyWithBoxes) {
    const std::size_t empty = EncodeLevelData(LevelDescription{}).size();
    // Zone records are always two of 20 bytes and boxes are 8 bytes each. What decides whether
    // zones are written is the box count written into the file, not the box array. So a count of 0
    // drops the zones even with boxes present, and a count of 2 writes them with no boxes at all.
    const struct {
        const char* name;
        std::size_t boxes;
        std::optional<uint32_t> boxCount;
        std::size_t expectedBytes;
    } kCases[] = {
        {"no boxes", 0, std::nullopt, empty},
        {"two boxes", 2, std::nullopt, empty + 2 * 8 + 2 * 20},
        {"boxes written with a count of 0", 2, 0u, empty + 2 * 8},
        {"no boxes written with a count of 2", 0, 2u, empty + 2 * 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LevelDescription level;
        level.boxes = PatternBytes(c.boxes, 8, 1);
        level.zones = PatternBytes(2, 20, 2);
        if (c.boxCount) level.countOverrides[LevelCount::Boxes] = *c.boxCount;
        EXPECT_EQ(EncodeLevelData(level).size(), c.expectedBytes);
    }
}

// The long layout puts its entries right after numDemoData (their count) in
// place of the demo data and the 370-entry map.
TEST(LevelWriterTest, LongSoundMapReplacesDemoDataAndSoundMap) {
    LevelDescription level;
    level.demoData = {7, 7, 7};
    // The three entries replace the 740-byte map. The demo data 7, 7, 7 is not written, and its
    // count word carries the entry count 3 instead, so the block is empty - 740 + 6 bytes.
    level.longSoundMap = {0xFFFF, 0, 0x1234};
    const std::vector<uint8_t> block = EncodeLevelData(level);
    const std::size_t empty = EncodeLevelData(LevelDescription{}).size();
    ASSERT_EQ(block.size(), empty - 740 + 6);
    // Counts back from the end of the block past the 6-byte end marker, the two 4-byte counts of
    // sound details and sample indices, the three 2-byte entries and the count word itself.
    const std::size_t demoCount = block.size() - 6 - 8 - 6 - 2;
    const std::vector<uint8_t> expected = {3, 0, 0xFF, 0xFF, 0, 0, 0x34, 0x12};
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(demoCount),
                                   block.begin() + static_cast<std::ptrdiff_t>(demoCount + 8)),
              expected);
}

}  // namespace
