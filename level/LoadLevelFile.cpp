// Reads a .tr4 container: header, four zlib chunks, sample count and data.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <future>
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
    bool streamInFile;        // the file had bytes left where the stream starts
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

// One chunk's stream as read from the file, waiting to be inflated into its
// array.
struct PackedChunk {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
};

// Reads one chunk's sizes and stream and makes its array, whose capacity is
// the declared size. A damaged packed size can claim more than the file
// holds: the stream's buffer never exceeds what is left.
ChunkRead ReadPackedChunk(trLevel& level, const ChunkFields& chunk, std::FILE* file, PackedChunk& packed) {
    uint32_t& size = level.*chunk.size;
    uint32_t& packedSize = level.*chunk.packedSize;
    ReadField(size, file);
    ReadField(packedSize, file);

    const std::size_t left = BytesLeft(file);
    const std::size_t packedCapacity = std::min<std::size_t>(packedSize, left);
    // Not zeroed: only the bytes the read delivered are handed to zlib.
    packed.bytes = std::make_unique_for_overwrite<uint8_t[]>(packedCapacity);
    packed.size = std::fread(packed.bytes.get(), 1, packedCapacity, file);
    // Inflating writes the leading bytes; InflateChunk zeroes the rest.
    (level.*chunk.array).AllocateForOverwrite(size);
    return {packed.size, packedSize > left, left > 0,
            "its packed size runs past the end of the file: " + std::to_string(packedSize) + " bytes declared, " +
                std::to_string(left) + " left"};
}

// Inflates the stream into the chunk's array; the size field ends as the
// number of bytes the stream produced. Touches nothing of the level but the
// chunk's own array and size, so chunks can inflate side by side.
int InflateChunk(trLevel& level, const ChunkFields& chunk, const PackedChunk& packed) {
    OwnedBytes& array = level.*chunk.array;
    uLongf produced = level.*chunk.size;
    const int result = uncompress(array.bytes(), &produced, packed.bytes.get(), static_cast<uLong>(packed.size));
    level.*chunk.size = static_cast<uint32_t>(std::min<uLongf>(produced, array.byteCount()));
    array.ZeroFrom(level.*chunk.size);
    return result;
}

// The 32-bit tiles are most of the inflating; a block of them this large
// inflates on a thread of its own while the other chunks are read and
// inflated.
constexpr std::size_t kInflateAlongsideBytes = std::size_t{1} << 20;

// Reads and inflates the four chunks in file order, the first one beside
// the others when it is large; reports each chunk done and notes the
// damage found, in chunk order.
std::array<ChunkRead, 4> ReadChunks(trLevel& level, std::FILE* file, const StepProgress& chunksInflated) {
    std::array<ChunkRead, 4> reads{};
    std::array<int, 4> results{};
    std::size_t done = 0;
    auto report = [&] {
        if (chunksInflated) {
            chunksInflated(++done, reads.size());
        }
    };
    PackedChunk first;
    reads[0] = ReadPackedChunk(level, kChunks[0], file, first);
    // Declared after `first`: leaving the scope, even by an exception, waits
    // for the inflate before its stream is freed.
    std::future<int> firstInflated;
    if ((level.*kChunks[0].array).byteCount() >= kInflateAlongsideBytes) {
        firstInflated = std::async(std::launch::async, InflateChunk, std::ref(level), kChunks[0], std::cref(first));
    } else {
        results[0] = InflateChunk(level, kChunks[0], first);
        report();
    }
    for (std::size_t i = 1; i < reads.size(); ++i) {
        PackedChunk packed;
        reads[i] = ReadPackedChunk(level, kChunks[i], file, packed);
        results[i] = InflateChunk(level, kChunks[i], packed);
        report();
    }
    if (firstInflated.valid()) {
        results[0] = firstInflated.get();
        report();
    }
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].streamInFile) {
            NoteInflateDamage(level, kChunks[i], results[i], (level.*kChunks[i].array).byteCount());
        }
    }
    return reads;
}

// The level-data chunk got no bytes: some chunk's packed size ran past the
// end of the file (a file cut short, or a damaged size swallowing the rest),
// the file ended before the level-data stream, or its packed size is 0.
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
    level.damage.push_back({DamageKind::NoLevelData, kChunks[3].name,
                            reads[3].streamInFile ? "its packed size is 0" : "the file ends before its stream"});
}

// Only a regular file has a size to measure and an end to reach: the C
// library also opens directories and devices, whose "size" is meaningless.
bool IsRegularFile(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int LoadLevelFile(const char* path, trLevel* level) { return LoadLevelFile(path, level, StepProgress()); }

int LoadLevelFile(const char* path, trLevel* level, const StepProgress& chunksInflated) {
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
    const std::array<ChunkRead, 4> reads = ReadChunks(*level, file.get(), chunksInflated);
    NoteMissingLevelData(*level, reads);
    ReadField(level->numSamples, file.get());

    const std::size_t sampleBytes = BytesLeft(file.get());
    level->sampleData.Allocate(sampleBytes);
    std::fread(level->sampleData.bytes(), 1, sampleBytes, file.get());
    file.reset();

    ParseLevelData(level);
    return 1;
}
