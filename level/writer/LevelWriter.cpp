/*
 * Builds a complete level file image in memory from a LevelDescription. EncodeTables writes the
 * level-data block in a fixed field order, and each count comes either from its vector or from an
 * entry in an override map through CountOr. EncodeChunks compresses the three tile arrays and the
 * level-data block with zlib, then applies the corruption and size overrides of each chunk.
 * WriteLevelFile surrounds the four chunks with the header and the sample data, and
 * DescribeLevelFile repeats the chunk encoding to report where the fields land. WriteTemporaryFile
 * and TemporaryFile put an image on disk for loaders that need a path.
 */
#include "level/writer/LevelWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "level/Bytes.h"

namespace {

// Little-endian output.
class ByteWriter {
public:
    void Put8(uint8_t value) { bytes_.push_back(value); }
    // Every multi-byte value goes through PutLittleEndian, so the low byte comes first.
    void Put16(uint16_t value) { PutLittleEndian(bytes_, value, 2); }
    void Put32(uint32_t value) { PutLittleEndian(bytes_, value, 4); }
    void PutBytes(const uint8_t* data, std::size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    template <std::size_t N>
    void PutBytes(const std::array<uint8_t, N>& data) { PutBytes(data.data(), N); }
    void PutBytes(const std::vector<uint8_t>& data) { PutBytes(data.data(), data.size()); }
    void PutWords(const std::vector<uint16_t>& words) {
        for (uint16_t word : words) Put16(word);
    }
    void PutLongs(const std::vector<uint32_t>& values) {
        for (uint32_t value : values) Put32(value);
    }
    // Each signed component is stored by its 16-bit pattern, giving 6 bytes.
    void PutVector(const ShortVector& v) {
        Put16(static_cast<uint16_t>(v.x));
        Put16(static_cast<uint16_t>(v.y));
        Put16(static_cast<uint16_t>(v.z));
    }
    std::size_t size() const { return bytes_.size(); }
    // A mutable reference, so callers can move the finished buffer out instead of copying it.
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

template <typename Key, typename Value>
Value CountOr(const std::map<Key, Value>& overrides, Key key, std::size_t derived) {
    const auto found = overrides.find(key);
    return found != overrides.end() ? found->second : static_cast<Value>(derived);
}

// The derived value is signed because the normals count can be negative.
int16_t MeshCountOr(const MeshDescription& mesh, MeshCount key, std::ptrdiff_t derived) {
    const auto found = mesh.countOverrides.find(key);
    return found != mesh.countOverrides.end() ? found->second : static_cast<int16_t>(derived);
}

void PutMeshRecord(ByteWriter& out, const MeshDescription& mesh) {
    // The start offset lets the record's own length be checked for 4-byte alignment at the end.
    const std::size_t start = out.size();
    out.PutVector(mesh.centre);
    out.Put32(mesh.radius);
    out.Put16(static_cast<uint16_t>(MeshCountOr(mesh, MeshCount::Vertices, std::ssize(mesh.vertices))));
    for (const ShortVector& v : mesh.vertices) out.PutVector(v);
    const std::ptrdiff_t normals =
        mesh.normals.empty() ? -std::ssize(mesh.lights) : std::ssize(mesh.normals);
    out.Put16(static_cast<uint16_t>(MeshCountOr(mesh, MeshCount::Normals, normals)));
    if (!mesh.normals.empty()) {
        for (const ShortVector& n : mesh.normals) out.PutVector(n);
    } else {
        for (int16_t light : mesh.lights) out.Put16(static_cast<uint16_t>(light));
    }
    out.Put16(static_cast<uint16_t>(MeshCountOr(mesh, MeshCount::TexturedQuads, std::ssize(mesh.quads))));
    for (const QuadDescription& quad : mesh.quads) {
        for (uint16_t index : quad.indices) out.Put16(index);
        out.Put16(quad.texture);
        out.Put16(quad.effects);
    }
    out.Put16(static_cast<uint16_t>(
        MeshCountOr(mesh, MeshCount::TexturedTriangles, std::ssize(mesh.triangles))));
    for (const TriangleDescription& triangle : mesh.triangles) {
        for (uint16_t index : triangle.indices) out.Put16(index);
        out.Put16(triangle.texture);
        out.Put16(triangle.effects);
    }
    // Every field is a whole number of 16-bit words, so one filler word always reaches a multiple
    // of 4. For example, 3 vertices and one triangle give 46 bytes, and the filler makes 48.
    if ((out.size() - start) % 4 != 0) {
        out.Put16(mesh.fillerValue);
    }
}

void PutRoom(ByteWriter& out, const RoomDescription& room) {
    // The count drops a trailing partial record, but all the bytes are still written: 25 vertex
    // bytes give a count of 2.
    const auto count = [&room](RoomCount key, std::size_t bytes, uint32_t recordSize) {
        return CountOr(room.countOverrides, key, bytes / recordSize);
    };
    out.PutBytes(room.info);
    // Derived from the byte vectors, not from any count overrides below.
    out.Put32(RoomDataWords(room));
    out.Put16(count(RoomCount::Vertices, room.vertices.size(), RecordSize::RoomVertex));
    out.PutBytes(room.vertices);
    out.Put16(count(RoomCount::Rectangles, room.rectangles.size(), RecordSize::RoomRectangle));
    out.PutBytes(room.rectangles);
    out.Put16(count(RoomCount::Triangles, room.triangles.size(), RecordSize::RoomTriangle));
    out.PutBytes(room.triangles);
    out.Put16(count(RoomCount::Sprites, room.sprites.size(), RecordSize::RoomSprite));
    out.PutBytes(room.sprites);
    out.Put16(count(RoomCount::Portals, room.portals.size(), RecordSize::RoomPortal));
    out.PutBytes(room.portals);
    // The sector counts come from the room's fields, not from the size of sectors, which is
    // written as given.
    out.Put16(CountOr(room.countOverrides, RoomCount::ZSectors, room.numZSectors));
    out.Put16(CountOr(room.countOverrides, RoomCount::XSectors, room.numXSectors));
    out.PutBytes(room.sectors);
    out.Put16(room.colourLow);
    out.Put16(room.colourHigh);
    out.Put16(count(RoomCount::Lights, room.lights.size(), RecordSize::RoomLight));
    out.PutBytes(room.lights);
    out.Put16(count(RoomCount::Statics, room.statics.size(), RecordSize::RoomStatic));
    out.PutBytes(room.statics);
    out.Put16(room.alternateRoom);
    out.Put16(room.roomFlags);
    out.Put8(room.waterScheme);
    out.Put8(room.reverbInfo);
    out.Put8(room.alternateGroup);
}

// 6 bytes of header fields, 16 of corners and 16 of size fields: 38 bytes.
void PutObjectTexture(ByteWriter& out, const ObjectTextureDescription& texture) {
    out.Put16(texture.attribute);
    out.Put16(texture.tile);
    out.Put16(texture.textureFlags);
    for (const ObjectTextureCornerDescription& corner : texture.corners) {
        out.Put8(corner.xFraction);
        out.Put8(corner.xPixel);
        out.Put8(corner.yFraction);
        out.Put8(corner.yPixel);
    }
    out.Put32(texture.baseU);
    out.Put32(texture.baseV);
    out.Put32(texture.width);
    out.Put32(texture.height);
}

// Each offset is the running total of the earlier records' encoded lengths, filler included. The
// first offset is 0, and every mesh is encoded a second time just to measure it.
std::vector<uint32_t> MeshRecordOffsets(const std::vector<MeshDescription>& meshes) {
    std::vector<uint32_t> offsets;
    uint32_t offset = 0;
    for (const MeshDescription& mesh : meshes) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(EncodeMeshRecord(mesh).size());
    }
    return offsets;
}

// A table of fixed-size raw records: its count then its bytes.
struct RawTable {
    LevelCount key;
    // Points at a member of the level being written and is only used during the PutRawTables call.
    const std::vector<uint8_t>* bytes;
    uint32_t recordSize;
};

void PutRawTables(ByteWriter& out, const LevelDescription& level, std::initializer_list<RawTable> tables) {
    for (const RawTable& table : tables) {
        // Each table is written as a 32-bit count followed by all of its bytes, in list order.
        out.Put32(CountOr(level.countOverrides, table.key, table.bytes->size() / table.recordSize));
        out.PutBytes(*table.bytes);
    }
}

uint32_t LevelCountOr(const LevelDescription& level, LevelCount key, std::size_t derived) {
    return CountOr(level.countOverrides, key, derived);
}

std::vector<uint8_t> EncodeTables(const LevelDescription& level) {
    ByteWriter out;
    // The field order here is the block layout, so moving any line shifts everything after it.
    out.PutBytes(level.reserved);
    out.Put16(static_cast<uint16_t>(LevelCountOr(level, LevelCount::Rooms, level.rooms.size())));
    for (const RoomDescription& room : level.rooms) PutRoom(out, room);
    out.Put32(LevelCountOr(level, LevelCount::FloorData, level.floorData.size()));
    out.PutWords(level.floorData);

    const std::vector<uint8_t> meshData = EncodeMeshData(level);
    // The count is in 16-bit words. Mesh records and extra words are whole words, so dividing by 2
    // loses nothing.
    out.Put32(LevelCountOr(level, LevelCount::MeshData, meshData.size() / 2));
    out.PutBytes(meshData);
    // value_or evaluates its argument eagerly, so the offsets are computed even when meshPointers
    // is set.
    const std::vector<uint32_t> pointers = level.meshPointers.value_or(MeshRecordOffsets(level.meshes));
    out.Put32(LevelCountOr(level, LevelCount::MeshPointers, pointers.size()));
    out.PutLongs(pointers);

    PutRawTables(out, level, {{LevelCount::Animations, &level.animations, RecordSize::Animation},
                              {LevelCount::StateChanges, &level.stateChanges, RecordSize::StateChange},
                              {LevelCount::AnimDispatches, &level.animDispatches, RecordSize::AnimDispatch}});
    out.Put32(LevelCountOr(level, LevelCount::AnimCommands, level.animCommands.size()));
    out.PutWords(level.animCommands);
    out.Put32(LevelCountOr(level, LevelCount::MeshTrees, level.meshTrees.size()));
    out.PutLongs(level.meshTrees);
    out.Put32(LevelCountOr(level, LevelCount::Frames, level.frames.size()));
    out.PutWords(level.frames);
    PutRawTables(out, level, {{LevelCount::Moveables, &level.moveables, RecordSize::Moveable},
                              {LevelCount::StaticMeshes, &level.staticMeshes, RecordSize::StaticMesh}});
    out.PutBytes(level.spriteMarker);
    PutRawTables(out, level, {{LevelCount::SpriteTextures, &level.spriteTextures, RecordSize::SpriteTexture},
                              {LevelCount::SpriteSequences, &level.spriteSequences, RecordSize::SpriteSequence},
                              {LevelCount::Cameras, &level.cameras, RecordSize::Camera},
                              {LevelCount::FlybyCameras, &level.flybyCameras, RecordSize::FlybyCamera},
                              {LevelCount::SoundSources, &level.soundSources, RecordSize::SoundSource},
                              {LevelCount::Boxes, &level.boxes, RecordSize::Box}});
    out.Put32(LevelCountOr(level, LevelCount::Overlaps, level.overlaps.size()));
    out.PutWords(level.overlaps);
    // Uses the same Boxes count written above, so overriding it to 0 also drops the zones.
    if (LevelCountOr(level, LevelCount::Boxes, level.boxes.size() / RecordSize::Box) != 0) {
        out.PutBytes(level.zones);
    }
    out.Put32(LevelCountOr(level, LevelCount::AnimatedTextures, level.animatedTextures.size()));
    out.PutWords(level.animatedTextures);
    out.PutBytes(level.textureMarker);
    out.Put32(LevelCountOr(level, LevelCount::ObjectTextures, level.objectTextures.size()));
    for (const ObjectTextureDescription& texture : level.objectTextures) PutObjectTexture(out, texture);
    PutRawTables(out, level, {{LevelCount::Items, &level.items, RecordSize::Item},
                              {LevelCount::AIObjects, &level.aiObjects, RecordSize::AIObject}});
    // With a long sound map, the DemoData count slot holds the map's length, and neither demoData
    // nor the fixed soundMap is written.
    if (level.longSoundMap.empty()) {
        out.Put16(static_cast<uint16_t>(LevelCountOr(level, LevelCount::DemoData, level.demoData.size())));
        out.PutWords(level.demoData);
        for (uint16_t entry : level.soundMap) out.Put16(entry);
    } else {
        out.Put16(static_cast<uint16_t>(LevelCountOr(level, LevelCount::DemoData, level.longSoundMap.size())));
        out.PutWords(level.longSoundMap);
    }
    PutRawTables(out, level, {{LevelCount::SoundDetails, &level.soundDetails, RecordSize::SoundDetail}});
    out.Put32(LevelCountOr(level, LevelCount::SampleIndices, level.sampleIndices.size()));
    out.PutLongs(level.sampleIndices);
    out.PutBytes(level.endMarker);
    return std::move(out.bytes());
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    // compressBound gives a buffer large enough for any input. compress then sets packedSize to
    // the real length, and the buffer is shrunk to it.
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
        throw std::runtime_error("zlib compress failed");
    }
    packed.resize(packedSize);
    return packed;
}

// Flips the deflate data after the 2-byte zlib header so that inflation
// fails partway (or at the latest at the checksum).
void CorruptStream(std::vector<uint8_t>& stream) {
    // Bytes 2, 5, 8 and so on are XORed, so the header stays intact and the length does not
    // change. A stream of two bytes or fewer is left as it is.
    for (std::size_t i = 2; i < stream.size(); i += 3) {
        stream[i] ^= 0xA5;
    }
}

struct EncodedChunk {
    uint32_t declaredSize;
    uint32_t packedSize;
    std::vector<uint8_t> stream;
};

EncodedChunk EncodeChunk(const std::vector<uint8_t>& data, const ChunkOptions& options) {
    EncodedChunk chunk{0, 0, Compress(data)};
    if (options.corruptStream) {
        CorruptStream(chunk.stream);
    }
    // The size overrides change only the header fields, never the stream. The default packed size
    // is the stream length, which corruption leaves unchanged.
    chunk.declaredSize = options.declaredSize.value_or(static_cast<uint32_t>(data.size()));
    chunk.packedSize = options.packedSize.value_or(static_cast<uint32_t>(chunk.stream.size()));
    return chunk;
}

std::array<EncodedChunk, 4> EncodeChunks(const LevelDescription& level) {
    // The order matches the Chunk enum, so chunks[i] applies to contents[i].
    const std::array<std::vector<uint8_t>, 4> contents{level.textiles32, level.textiles16,
                                                       level.miscTextiles, EncodeLevelData(level)};
    return {EncodeChunk(contents[0], level.chunks[0]), EncodeChunk(contents[1], level.chunks[1]),
            EncodeChunk(contents[2], level.chunks[2]), EncodeChunk(contents[3], level.chunks[3])};
}

}  // namespace

uint32_t RoomDataWords(const RoomDescription& room) {
    // The four 16-bit counts take 8 bytes. For example, 24 vertex bytes and 10 rectangle bytes
    // give (8+24+10)/2 = 21 words, and an odd byte total rounds down.
    constexpr std::size_t kCountBytes = 4 * 2;
    const std::size_t bytes =
        kCountBytes + room.vertices.size() + room.rectangles.size() + room.triangles.size() + room.sprites.size();
    return room.numDataWords.value_or(static_cast<uint32_t>(bytes / 2));
}

std::vector<uint8_t> EncodeMeshRecord(const MeshDescription& mesh) {
    ByteWriter out;
    PutMeshRecord(out, mesh);
    return std::move(out.bytes());
}

std::vector<uint8_t> EncodeMeshRecords(const std::vector<MeshDescription>& meshes) {
    ByteWriter out;
    for (const MeshDescription& mesh : meshes) PutMeshRecord(out, mesh);
    return std::move(out.bytes());
}

std::vector<uint8_t> EncodeMeshData(const LevelDescription& level) {
    ByteWriter out;
    for (const MeshDescription& mesh : level.meshes) PutMeshRecord(out, mesh);
    out.PutWords(level.extraMeshDataWords);
    return std::move(out.bytes());
}

std::vector<uint8_t> EncodeLevelData(const LevelDescription& level) {
    // The override also goes through the cut below.
    std::vector<uint8_t> block = level.levelDataOverride.value_or(EncodeTables(level));
    // A cut only shortens the block; a length at or beyond its size leaves it whole.
    if (level.levelDataCut && *level.levelDataCut < block.size()) {
        block.resize(*level.levelDataCut);
    }
    return block;
}

std::vector<uint8_t> WriteLevelFile(const LevelDescription& level) {
    ByteWriter out;
    // The version and the three tile counts make a 10-byte header before the first chunk.
    out.PutBytes(level.version);
    out.Put16(level.numRoomTextiles);
    out.Put16(level.numObjectTextiles);
    out.Put16(level.numBumpTextiles);
    for (const EncodedChunk& chunk : EncodeChunks(level)) {
        // Each chunk has 8 bytes of header, its inflated size and then its packed size, followed
        // by the stream.
        out.Put32(chunk.declaredSize);
        out.Put32(chunk.packedSize);
        out.PutBytes(chunk.stream);
    }
    out.Put32(level.numSamples);
    out.PutBytes(level.sampleData);
    return std::move(out.bytes());
}

LevelFileLayout DescribeLevelFile(const LevelDescription& level) {
    LevelFileLayout layout;
    // Starts after the 10-byte header. The chunks are encoded the same way WriteLevelFile does, so
    // the offsets line up with its image. For example, a 100-byte first stream gives header 10,
    // data 18 and the next header at 118.
    std::size_t offset = 10;
    const std::array<EncodedChunk, 4> chunks = EncodeChunks(level);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        layout.chunkHeader[i] = offset;
        layout.chunkData[i] = offset + 8;
        offset += 8 + chunks[i].stream.size();
    }
    layout.numSamples = offset;
    return layout;
}

std::vector<uint8_t> CutLevelFile(const std::vector<uint8_t>& image, std::size_t length) {
    // The length is clamped to the image, so a larger length returns every byte.
    return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(length, image.size()))};
}

uint16_t ToA1R5G5B5(uint32_t argb) {
    // Takes the top 5 bits of the channel byte at the given shift. For example, 0xFF00FF00 gives
    // alpha 1 and green 31, which is 0x83E0.
    const auto top5 = [argb](int shift) { return (argb >> (shift + 3)) & 0x1Fu; };
    const uint32_t alpha = (argb >> 31) & 1u;
    return static_cast<uint16_t>(alpha << 15 | top5(16) << 10 | top5(8) << 5 | top5(0));
}

void AppendSolidTile(std::vector<uint8_t>& tiles, int bytesPerPixel, uint32_t pixel) {
    // With 2 bytes a pixel, only the low 16 bits of pixel are stored.
    AppendTile(tiles, bytesPerPixel, [pixel](int, int) { return pixel; });
}

std::vector<uint8_t> PatternBytes(std::size_t count, std::size_t recordSize, uint8_t seed) {
    std::vector<uint8_t> bytes(count * recordSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t record = i / recordSize;
        // The sum wraps to 8 bits. With seed 0, record 0 starts 1, 4, 7 and record 1 starts at 14;
        // seed 1 moves the first byte to 38.
        bytes[i] = static_cast<uint8_t>(seed * 37u + record * 13u + (i % recordSize) * 3u + 1u);
    }
    return bytes;
}

std::string WriteTemporaryFile(const std::vector<uint8_t>& bytes) {
    const char* directory = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string path = std::string(directory && *directory ? directory : "/tmp") + "/tr4level-XXXXXX";
    // mkstemp replaces the six X characters in place and creates the file itself, so the name is
    // unique when it returns.
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) {
        throw std::runtime_error("cannot create a temporary file");
    }
    std::size_t written = 0;
    // write may store fewer bytes than asked, so the loop continues from where the last call
    // stopped.
    while (written < bytes.size()) {
        const ssize_t result = write(descriptor, bytes.data() + written, bytes.size() - written);
        // On failure, the partial file is closed and removed before the exception, so nothing is
        // left behind.
        if (result <= 0) {
            close(descriptor);
            std::remove(path.c_str());
            throw std::runtime_error("cannot write a temporary file");
        }
        written += static_cast<std::size_t>(result);
    }
    close(descriptor);
    return path;
}

TemporaryFile::TemporaryFile(const std::vector<uint8_t>& bytes) : path_(WriteTemporaryFile(bytes)) {}

// The file is removed when the object is destroyed. Because copying is deleted, only one object
// ever removes a given path.
TemporaryFile::~TemporaryFile() { std::remove(path_.c_str()); }
