// Reads a .tr4 container: header, four zlib chunks, sample count and data.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "level/trLevel.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to byteCount bytes straight into field; a short file leaves the
// field with whatever bytes arrived.
template <typename Field>
void ReadField(Field& field, std::FILE* file) {
    std::fread(&field, 1, sizeof(field), file);
}

// Bytes between the current position and the end of the file; the position
// is kept. 0 when the stream cannot say.
std::size_t BytesLeft(std::FILE* file) {
    std::fpos_t noted;
    if (std::fgetpos(file, &noted) != 0) {
        return 0;
    }
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fsetpos(file, &noted);
    return here >= 0 && end > here ? static_cast<std::size_t>(end - here) : 0;
}

struct ChunkFields {
    const char* name;
    uint32_t trLevel::*size;
    uint32_t trLevel::*packedSize;
    OwnedBytes trLevel::*array;
};

constexpr ChunkFields kChunks[] = {
    {"textiles32", &trLevel::textiles32Size, &trLevel::textiles32PackedSize, &trLevel::textiles32},
    {"textiles16", &trLevel::textiles16Size, &trLevel::textiles16PackedSize, &trLevel::textiles16},
    {"miscTextiles", &trLevel::miscTextilesSize, &trLevel::miscTextilesPackedSize, &trLevel::miscTextiles},
    {"levelData", &trLevel::levelDataSize, &trLevel::levelDataPackedSize, &trLevel::levelData},
};

// What reading one chunk found out about the file.
struct ChunkRead {
    std::size_t packedBytes;  // bytes of stream the file supplied
    bool pastTheEnd;          // its packed size claims more than the file holds
    std::string overrun;      // the packed size and what was left, for people
};

std::string InflateProblem(int result, std::size_t produced, std::size_t declared) {
    if (result == Z_BUF_ERROR) {
        return "the stream holds more than its " + std::to_string(declared) + " declared bytes";
    }
    const char* problem = result == Z_DATA_ERROR ? "zlib data error" : result == Z_MEM_ERROR ? "zlib out of memory"
                                                                                             : "zlib error";
    return std::string(problem) + " after " + std::to_string(produced) + " of " + std::to_string(declared) + " bytes";
}

// Notes a stream that did not inflate whole. A chunk that got no bytes
// because the file had ended is noted once, by NoteMissingLevelData.
void NoteInflateDamage(trLevel& level, const ChunkFields& chunk, int result, std::size_t declared) {
    const uint32_t produced = level.*chunk.size;
    if (result != Z_OK) {
        level.damage.push_back({DamageKind::ChunkNotInflated, chunk.name, InflateProblem(result, produced, declared)});
    } else if (produced < declared) {
        level.damage.push_back({DamageKind::ChunkShort, chunk.name,
                                std::to_string(produced) + " of " + std::to_string(declared) + " bytes"});
    }
}

// Reads one chunk's sizes and stream and inflates it into its array, whose
// capacity is the declared size. The size field ends as the number of bytes
// the stream produced. A damaged packed size can claim more than the file
// holds: the temporary buffer never exceeds what is left.
ChunkRead ReadChunk(trLevel& level, const ChunkFields& chunk, std::FILE* file) {
    uint32_t& size = level.*chunk.size;
    uint32_t& packedSize = level.*chunk.packedSize;
    ReadField(size, file);
    ReadField(packedSize, file);

    // Not zeroed: only the bytes the read delivered are handed to zlib.
    const std::size_t left = BytesLeft(file);
    const std::size_t packedCapacity = std::min<std::size_t>(packedSize, left);
    const auto packed = std::make_unique_for_overwrite<uint8_t[]>(packedCapacity);
    const std::size_t packedRead = std::fread(packed.get(), 1, packedCapacity, file);

    OwnedBytes& array = level.*chunk.array;
    array.Allocate(size);
    uLongf produced = size;
    const int result = uncompress(array.bytes(), &produced, packed.get(), static_cast<uLong>(packedRead));
    size = static_cast<uint32_t>(std::min<uLongf>(produced, array.byteCount()));
    if (left > 0) {
        NoteInflateDamage(level, chunk, result, array.byteCount());
    }
    return {packedRead, packedSize > left,
            std::to_string(packedSize) + " bytes declared, " + std::to_string(left) + " left"};
}

// The level-data chunk got no bytes: some chunk's packed size ran past the
// end of the file (a file cut short, or a damaged size swallowing the rest).
void NoteMissingLevelData(trLevel& level, const std::array<ChunkRead, 4>& reads) {
    if (reads[3].packedBytes != 0) {
        return;
    }
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].pastTheEnd) {
            level.damage.push_back({DamageKind::NoLevelData, kChunks[i].name, reads[i].overrun});
            return;
        }
    }
    level.damage.push_back({DamageKind::NoLevelData, kChunks[3].name, "the file ends before its stream"});
}

// Only a regular file has a size to measure and an end to reach: the C
// library also opens directories and devices, whose "size" is meaningless.
bool IsRegularFile(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int LoadLevelFile(const char* path, trLevel* level) {
    FileHandle file(path != nullptr && level != nullptr ? std::fopen(path, "rb") : nullptr);
    if (!file || !IsRegularFile(file.get())) {
        return 0;
    }
    std::rewind(file.get());
    level->damage.clear();
    ReadField(level->version, file.get());
    ReadField(level->numRoomTextiles, file.get());
    ReadField(level->numObjectTextiles, file.get());
    ReadField(level->numBumpTextiles, file.get());
    std::array<ChunkRead, 4> reads{};
    for (std::size_t i = 0; i < reads.size(); ++i) {
        reads[i] = ReadChunk(*level, kChunks[i], file.get());
    }
    NoteMissingLevelData(*level, reads);
    ReadField(level->numSamples, file.get());

    const std::size_t sampleBytes = BytesLeft(file.get());
    level->sampleData.Allocate(sampleBytes);
    std::fread(level->sampleData.bytes(), 1, sampleBytes, file.get());
    file.reset();

    ParseLevelData(level);
    return 1;
}
