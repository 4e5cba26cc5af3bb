// Walks the inflated level-data block into the level record.
//
// Every count is read straight into its field. An array whose condition
// holds is allocated with its byte count (count * record size in 32-bit
// unsigned arithmetic, the same count the read uses, so a wrap stays in
// bounds) before the read, so a refused read leaves it allocated and zero.
// An array whose condition fails keeps what it held.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "level/ByteCursor.h"
#include "level/Lista_Mesh.h"
#include "level/RecordSizes.h"
#include "level/trLevel.h"

namespace {

bool Exhausted(const ByteCursor& cursor) { return cursor.offset > cursor.size; }

// Notes what the walk finds damaged, in the order found: rooms whose
// numDataWords does not match what they hold, and the first part of the
// walk in which the block ran out (the first refused read leaves the cursor
// exhausted for good, or the block has no data at all, so checking after
// each part finds it).
class Walk {
public:
    explicit Walk(const ByteCursor& cursor) : cursor(cursor) {}

    template <typename Read>
    void Part(const char* name, Read read) {
        const uint32_t start = cursor.offset;
        read();
        Note(name, start);
    }

    void Note(const std::string& name, uint32_t start) {
        if (!ranOut && (cursor.data == nullptr || Exhausted(cursor))) {
            ranOut = true;
            found.push_back({DamageKind::LevelDataEnds, name,
                             "a block of " + std::to_string(cursor.size) + " bytes, this part from byte " +
                                 std::to_string(start)});
        }
    }

    void NoteRoomDataWords(std::size_t room, uint32_t declared, uint32_t held) {
        found.push_back({DamageKind::RoomDataWords, "room " + std::to_string(room),
                         "numDataWords is " + std::to_string(declared) + "; from numVertices to the end of the "
                         "sprites it holds " + std::to_string(held)});
    }

    const std::vector<LevelDamage>& Found() const { return found; }

private:
    const ByteCursor& cursor;
    bool ranOut = false;
    std::vector<LevelDamage> found;
};

template <typename Field>
void ReadField(Field& field, ByteCursor& cursor) {
    ReadBytes(&field, sizeof(field), cursor);
}

// Replaces array with count records of recordSize bytes and fills it.
// Returns whether the block supplied every byte.
bool ReadArray(OwnedBytes& array, uint32_t count, uint32_t recordSize, ByteCursor& cursor) {
    const uint32_t byteCount = count * recordSize;
    array.Allocate(byteCount);
    return ReadBytes(array.bytes(), byteCount, cursor) == kReadDone;
}

enum class When { Always, IfNotZero };

void ReadCountedArray(OwnedBytes& array, uint32_t& count, uint32_t recordSize, When when,
                      ByteCursor& cursor) {
    ReadField(count, cursor);
    if (when == When::Always || count != 0) {
        ReadArray(array, count, recordSize, cursor);
    }
}

// A run of 32-bit counts each followed by its array.
struct CountedArray {
    const char* name;  // for damage reports
    uint32_t trLevel::*count;
    OwnedBytes& (*array)(trLevel&);
    uint32_t recordSize;
    When when;
};

template <auto Member>
OwnedBytes& ArrayOf(trLevel& level) {
    return level.*Member;
}

template <typename Table>
void ReadCountedArrays(trLevel& level, const Table& table, ByteCursor& cursor, Walk& walk) {
    for (const CountedArray& row : table) {
        walk.Part(row.name,
                  [&] { ReadCountedArray(row.array(level), level.*row.count, row.recordSize, row.when, cursor); });
    }
}

constexpr CountedArray kAnimationTables[] = {
    {"mesh pointers", &trLevel::numMeshPointers, ArrayOf<&trLevel::meshPointers>, RecordSize::Long, When::Always},
    {"animations", &trLevel::numAnimations, ArrayOf<&trLevel::animations>, RecordSize::Animation, When::Always},
    {"state changes", &trLevel::numStateChanges, ArrayOf<&trLevel::stateChanges>, RecordSize::StateChange, When::Always},
    {"animation dispatches", &trLevel::numAnimDispatches, ArrayOf<&trLevel::animDispatches>, RecordSize::AnimDispatch, When::Always},
    {"animation commands", &trLevel::numAnimCommands, ArrayOf<&trLevel::animCommands>, RecordSize::Word, When::Always},
    {"mesh trees", &trLevel::numMeshTrees, ArrayOf<&trLevel::meshTrees>, RecordSize::Long, When::Always},
    {"frames", &trLevel::numFrames, ArrayOf<&trLevel::frames>, RecordSize::Word, When::Always},
    {"moveables", &trLevel::numMoveables, ArrayOf<&trLevel::moveables>, RecordSize::Moveable, When::Always},
    {"static meshes", &trLevel::numStaticMeshes, ArrayOf<&trLevel::staticMeshes>, RecordSize::StaticMesh, When::Always},
};

constexpr CountedArray kSpriteToBoxTables[] = {
    {"sprite textures", &trLevel::numSpriteTextures, ArrayOf<&trLevel::spriteTextures>, RecordSize::SpriteTexture, When::IfNotZero},
    {"sprite sequences", &trLevel::numSpriteSequences, ArrayOf<&trLevel::spriteSequences>, RecordSize::SpriteSequence, When::IfNotZero},
    {"cameras", &trLevel::numCameras, ArrayOf<&trLevel::cameras>, RecordSize::Camera, When::IfNotZero},
    {"flyby cameras", &trLevel::numFlybyCameras, ArrayOf<&trLevel::flybyCameras>, RecordSize::FlybyCamera, When::IfNotZero},
    {"sound sources", &trLevel::numSoundSources, ArrayOf<&trLevel::soundSources>, RecordSize::SoundSource, When::IfNotZero},
    {"boxes", &trLevel::numBoxes, ArrayOf<&trLevel::boxes>, RecordSize::Box, When::IfNotZero},
    {"overlaps", &trLevel::numOverlaps, ArrayOf<&trLevel::overlaps>, RecordSize::Word, When::IfNotZero},
};

constexpr CountedArray kItemTables[] = {
    {"items", &trLevel::numItems, ArrayOf<&trLevel::items>, RecordSize::Item, When::IfNotZero},
    {"AI objects", &trLevel::numAIObjects, ArrayOf<&trLevel::aiObjects>, RecordSize::AIObject, When::IfNotZero},
};

constexpr CountedArray kSoundTables[] = {
    {"sound details", &trLevel::numSoundDetails, ArrayOf<&trLevel::soundDetails>, RecordSize::SoundDetail, When::IfNotZero},
    {"sample indices", &trLevel::numSampleIndices, ArrayOf<&trLevel::sampleIndices>, RecordSize::Long, When::IfNotZero},
};

// A room's signed count: its array is read only when the count is above 0.
void ReadSignedCountedArray(OwnedBytes& array, int16_t& count, uint32_t recordSize, ByteCursor& cursor) {
    ReadField(count, cursor);
    if (count > 0) {
        ReadArray(array, static_cast<uint32_t>(count), recordSize, cursor);
    }
}

void ReadUnsignedCountedArray(OwnedBytes& array, uint16_t& count, uint32_t recordSize, ByteCursor& cursor) {
    ReadField(count, cursor);
    if (count != 0) {
        ReadArray(array, count, recordSize, cursor);
    }
}

// Reads one room. Returns the 16-bit words its numDataWords counts (from
// numVertices to the end of the sprites), nullopt when the block ran out
// before their end.
std::optional<uint32_t> ReadRoom(trRoom& room, ByteCursor& cursor) {
    ReadField(room.info, cursor);
    ReadField(room.numDataWords, cursor);
    const uint32_t dataStart = cursor.offset;
    ReadSignedCountedArray(room.vertices, room.numVertices, RecordSize::RoomVertex, cursor);
    ReadSignedCountedArray(room.rectangles, room.numRectangles, RecordSize::RoomRectangle, cursor);
    ReadSignedCountedArray(room.triangles, room.numTriangles, RecordSize::RoomTriangle, cursor);
    ReadSignedCountedArray(room.sprites, room.numSprites, RecordSize::RoomSprite, cursor);
    std::optional<uint32_t> dataWords;
    if (cursor.data != nullptr && !Exhausted(cursor)) {
        dataWords = (cursor.offset - dataStart) / 2;
    }
    ReadUnsignedCountedArray(room.portals, room.numPortals, RecordSize::RoomPortal, cursor);
    ReadField(room.numZSectors, cursor);
    ReadField(room.numXSectors, cursor);
    ReadArray(room.sectors, uint32_t{room.numZSectors} * room.numXSectors, RecordSize::RoomSector, cursor);
    ReadField(room.colourLow, cursor);
    ReadField(room.colourHigh, cursor);
    ReadUnsignedCountedArray(room.lights, room.numLights, RecordSize::RoomLight, cursor);
    ReadUnsignedCountedArray(room.statics, room.numStatics, RecordSize::RoomStatic, cursor);
    ReadField(room.alternateRoom, cursor);
    ReadField(room.roomFlags, cursor);
    uint8_t tail[3];
    if (ReadBytes(tail, sizeof(tail), cursor) == kReadDone) {
        room.waterScheme = tail[0];
        room.reverbInfo = tail[1];
        room.alternateGroup = tail[2];
    }
    return dataWords;
}

void ReadRooms(trLevel& level, ByteCursor& cursor, Walk& walk) {
    walk.Part("room count", [&] { ReadField(level.numRooms, cursor); });
    if (level.numRooms == 0) {
        return;
    }
    level.rooms = std::vector<trRoom>(level.numRooms);
    for (std::size_t i = 0; i < level.rooms.size(); ++i) {
        const uint32_t start = cursor.offset;
        const std::optional<uint32_t> dataWords = ReadRoom(level.rooms[i], cursor);
        if (dataWords && *dataWords != level.rooms[i].numDataWords) {
            walk.NoteRoomDataWords(i, level.rooms[i].numDataWords, *dataWords);
        }
        walk.Note("room " + std::to_string(i), start);
    }
}

void ReadObjectTexture(trObjectTexture& texture, ByteCursor& cursor) {
    ReadField(texture.attribute, cursor);
    ReadField(texture.tile, cursor);
    ReadField(texture.textureFlags, cursor);
    for (trObjectTextureCorner& corner : texture.corners) {
        ReadField(corner, cursor);
    }
    ReadField(texture.baseU, cursor);
    ReadField(texture.baseV, cursor);
    ReadField(texture.width, cursor);
    ReadField(texture.height, cursor);
}

// Object textures are laid out field by field. Once the cursor is exhausted
// every further read is refused, so the loop stops there: billions of
// refused reads would change nothing.
void ReadObjectTextures(trLevel& level, ByteCursor& cursor) {
    ReadField(level.numObjectTextures, cursor);
    if (level.numObjectTextures == 0) {
        return;
    }
    level.objectTextures.AllocateElements(level.numObjectTextures, sizeof(trObjectTexture));
    for (uint32_t i = 0; i < level.numObjectTextures && !Exhausted(cursor); ++i) {
        ReadObjectTexture(level.objectTextures[i], cursor);
    }
}

// Moves the cursor n bytes on without copying; false, leaving the cursor
// as it was, when fewer bytes are left (or it is already exhausted).
bool Skip(ByteCursor& cursor, uint32_t n) {
    if (cursor.data == nullptr || Exhausted(cursor) || cursor.size - cursor.offset < n) {
        return false;
    }
    cursor.offset += n;
    return true;
}

bool SkipCountedArray(ByteCursor& cursor, const CountedArray& row) {
    uint32_t count = 0;
    return ReadBytes(&count, sizeof(count), cursor) == kReadDone &&
           (count == 0 || Skip(cursor, count * row.recordSize));
}

// Many custom levels hold numDemoData = 2048 and then a sound map of 2048
// entries in place of the demo data and the 370-entry map. Taken only when
// the specified reading runs out at the sound map (the demo data was read
// whole, the 740 bytes are not there) and the long map, the sound details,
// the sample indices and the end marker end exactly at the end of the
// block. atDemoData is the cursor right after numDemoData.
bool HoldsLongSoundMap(const trLevel& level, ByteCursor atDemoData, const ByteCursor& afterDemoData) {
    const bool ranOutAtSoundMap = !Exhausted(afterDemoData) && afterDemoData.data != nullptr &&
                                  afterDemoData.size - afterDemoData.offset < sizeof(level.soundMap);
    if (level.numDemoData != kLongSoundMapEntries || !ranOutAtSoundMap) {
        return false;
    }
    ByteCursor variant = atDemoData;
    bool fits = Skip(variant, kLongSoundMapEntries * RecordSize::Word);
    for (const CountedArray& row : kSoundTables) {
        fits = fits && SkipCountedArray(variant, row);
    }
    return fits && Skip(variant, sizeof(level.endMarker)) && variant.offset == variant.size;
}

// The sound map of whichever layout the block holds. atDemoData is the
// cursor right after numDemoData, cursor the one after the demo data.
void ReadSoundMap(trLevel& level, const ByteCursor& atDemoData, ByteCursor& cursor) {
    if (HoldsLongSoundMap(level, atDemoData, cursor)) {
        cursor = atDemoData;
        ReadField(level.soundMap, cursor);
        Skip(cursor, (kLongSoundMapEntries - kSoundMapEntries) * RecordSize::Word);
        level.soundMapEntries = kLongSoundMapEntries;
    } else {
        ReadField(level.soundMap, cursor);
        level.soundMapEntries = kSoundMapEntries;
    }
}

bool IsWalkDamage(const LevelDamage& damage) {
    return damage.kind == DamageKind::LevelDataEnds || damage.kind == DamageKind::MeshRecordDropped ||
           damage.kind == DamageKind::RoomDataWords;
}

// Replaces what an earlier parse of the record noted with what this one
// found: rooms that do not hold their numDataWords, where the block ran
// out, and a last mesh record that the mesh list will drop. A block left
// with no bytes by the container is already noted.
void NoteWalkDamage(trLevel& level, const Walk& walk) {
    std::erase_if(level.damage, IsWalkDamage);
    const bool noBlock = std::any_of(level.damage.begin(), level.damage.end(), [](const LevelDamage& damage) {
        return damage.kind == DamageKind::NoLevelData;
    });
    for (const LevelDamage& found : walk.Found()) {
        if (found.kind != DamageKind::LevelDataEnds || !noBlock) {
            level.damage.push_back(found);
        }
    }
    const auto meshBytes =
        static_cast<uint32_t>(std::min<std::size_t>(level.meshDataBytes, level.meshData.byteCount()));
    const MeshRecordFit fit = FitMeshRecords(level.meshData.bytes(), meshBytes);
    if (fit.lastDropped) {
        level.damage.push_back({DamageKind::MeshRecordDropped, "mesh " + std::to_string(fit.kept),
                                "it starts at byte " + std::to_string(fit.droppedAt) + " of the " +
                                    std::to_string(meshBytes) + " bytes of mesh data"});
    }
}

}  // namespace

static_assert(sizeof(trObjectTextureCorner) == 4);

int ParseLevelData(trLevel* level) {
    ByteCursor cursor;
    InitCursor(cursor, level->levelDataSize, level->levelData.bytes());

    Walk walk(cursor);
    trLevel& record = *level;

    walk.Part("reserved field", [&] { ReadField(record.reserved, cursor); });
    ReadRooms(record, cursor, walk);
    walk.Part("floor data",
              [&] { ReadCountedArray(record.floorData, record.numFloorData, RecordSize::Word, When::IfNotZero, cursor); });
    walk.Part("mesh data", [&] {
        ReadField(record.numMeshData, cursor);
        const bool meshDataRead = ReadArray(record.meshData, record.numMeshData, RecordSize::Word, cursor);
        record.meshDataBytes = meshDataRead ? static_cast<uint32_t>(record.meshData.byteCount()) : 0;
    });
    ReadCountedArrays(record, kAnimationTables, cursor, walk);
    walk.Part("sprite marker", [&] { ReadField(record.spriteMarker, cursor); });
    ReadCountedArrays(record, kSpriteToBoxTables, cursor, walk);
    walk.Part("zones", [&] {
        if (record.numBoxes != 0) {
            ReadArray(record.zones, record.numBoxes, RecordSize::Zone, cursor);
        }
    });
    walk.Part("animated textures", [&] {
        ReadCountedArray(record.animatedTextures, record.numAnimatedTextures, RecordSize::Word, When::IfNotZero, cursor);
    });
    walk.Part("texture marker", [&] { ReadField(record.textureMarker, cursor); });
    walk.Part("object textures", [&] { ReadObjectTextures(record, cursor); });
    ReadCountedArrays(record, kItemTables, cursor, walk);
    ByteCursor atDemoData;
    walk.Part("demo data", [&] {
        ReadField(record.numDemoData, cursor);
        atDemoData = cursor;
        if (record.numDemoData != 0) {
            ReadArray(record.demoData, record.numDemoData, RecordSize::Word, cursor);
        }
    });
    walk.Part("sound map", [&] { ReadSoundMap(record, atDemoData, cursor); });
    ReadCountedArrays(record, kSoundTables, cursor, walk);
    walk.Part("end marker", [&] { ReadField(record.endMarker, cursor); });

    NoteWalkDamage(record, walk);
    return 1;
}
