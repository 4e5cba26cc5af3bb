/*
 * Structure-aware fuzzing mutations for a level file made of a header, a fixed list of chunks
 * (declared size, packed size, zlib stream) and a tail. SplitContainer parses the bytes into a
 * SplitLevelFile, and JoinContainer writes it back. A mutation either inflates a chunk, lets a
 * byte mutator change it, deflates it and updates its sizes, or changes one size field alone.
 * Cross-over mixes the chunks of two files and may splice their level-data blocks. Each entry
 * point returns the new size, or 0 when the input does not split, no mutation was made, or the
 * result does not fit.
 */
#include "fuzz/ContainerMutator.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "level/Bytes.h"

namespace {

// Inflated chunks larger than this are left to the raw-byte mutations.
constexpr std::size_t kInflatedLimit = std::size_t{1} << 21;
// Room a mutation may grow an inflated chunk by.
constexpr std::size_t kGrowthBytes = 256;

std::size_t CopyOut(const std::vector<uint8_t>& image, uint8_t* out, std::size_t maxSize) {
    // An empty image, or one larger than the caller's buffer, reports 0 and leaves out untouched.
    if (image.empty() || image.size() > maxSize) return 0;
    std::memcpy(out, image.data(), image.size());
    return image.size();
}

// Which chunk a mutation works on: mostly the level-data block, the parser's
// input; each tile chunk one time in twelve.
std::size_t PickChunk(std::minstd_rand& random) {
    const uint32_t roll = random() % 12;
    // Rolls 0 to 8 pick the level-data chunk (9 in 12). Rolls 9, 10 and 11 pick chunks 0, 1 and 2,
    // so a roll of 10 gives chunk 1.
    return roll < 9 ? SplitLevelFile::kLevelDataChunk : roll - 9;
}

}  // namespace

std::optional<SplitLevelFile> SplitContainer(const uint8_t* data, std::size_t size) {
    SplitLevelFile file;
    if (data == nullptr || size < SplitLevelFile::kHeaderBytes) return std::nullopt;
    std::memcpy(file.header.data(), data, SplitLevelFile::kHeaderBytes);
    std::size_t offset = SplitLevelFile::kHeaderBytes;
    for (SplitLevelFile::Chunk& chunk : file.chunks) {
        // offset never passes size, so these subtractions cannot wrap. Comparing against the bytes
        // left, rather than adding to offset, also keeps a huge packedSize from overflowing.
        if (size - offset < 8) return std::nullopt;
        chunk.declaredSize = ReadU32(data, offset);
        chunk.packedSize = ReadU32(data, offset + 4);
        offset += 8;
        if (chunk.packedSize > size - offset) return std::nullopt;
        chunk.stream.assign(data + offset, data + offset + chunk.packedSize);
        offset += chunk.packedSize;
    }
    // Everything after the last chunk, possibly nothing, is kept as the tail.
    file.tail.assign(data + offset, data + size);
    return file;
}

std::vector<uint8_t> JoinContainer(const SplitLevelFile& file) {
    std::vector<uint8_t> image(file.header.begin(), file.header.end());
    for (const SplitLevelFile::Chunk& chunk : file.chunks) {
        // The size fields are written as stored, even when they disagree with the stream, so
        // size-field mutations reach the output.
        PutLittleEndian(image, chunk.declaredSize, 4);
        PutLittleEndian(image, chunk.packedSize, 4);
        image.insert(image.end(), chunk.stream.begin(), chunk.stream.end());
    }
    image.insert(image.end(), file.tail.begin(), file.tail.end());
    return image;
}

std::optional<std::vector<uint8_t>> InflateChunk(const std::vector<uint8_t>& stream, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    // Inflates in 4096-byte steps. The loop ends on stream end, on an error, or once the output
    // passes limit.
    while (status == Z_OK && out.size() <= limit) {
        const std::size_t produced = out.size();
        out.resize(produced + 4096);
        z.next_out = out.data() + produced;
        z.avail_out = 4096;
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(produced + (4096 - z.avail_out));
    }
    inflateEnd(&z);
    // Only a complete stream within limit is accepted. A truncated stream ends with Z_BUF_ERROR.
    // Output may overshoot limit by up to 4096 bytes before the loop stops, and that counts as too
    // large.
    if (status != Z_STREAM_END || out.size() > limit) return std::nullopt;
    return out;
}

std::vector<uint8_t> DeflateChunk(const std::vector<uint8_t>& bytes) {
    // compressBound is the worst-case packed size, so one buffer suffices; a failure yields an
    // empty stream.
    uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    return packed;
}

bool MutateChunkBytes(SplitLevelFile& file, std::size_t chunk, bool keepDeclaredSize, const ByteMutator& mutate) {
    SplitLevelFile::Chunk& target = file.chunks[chunk];
    std::optional<std::vector<uint8_t>> inflated = InflateChunk(target.stream, kInflatedLimit);
    if (!inflated) return false;
    const std::size_t size = inflated->size();
    // The spare kGrowthBytes let the mutator insert bytes. It gets the current size and the room,
    // and returns the new size, which trims the buffer back.
    inflated->resize(size + kGrowthBytes);
    inflated->resize(mutate(inflated->data(), size, inflated->size()));
    target.stream = DeflateChunk(*inflated);
    target.packedSize = static_cast<uint32_t>(target.stream.size());
    // With keepDeclaredSize (one time in eight), the declared size goes stale and no longer
    // matches the inflated bytes.
    if (!keepDeclaredSize) target.declaredSize = static_cast<uint32_t>(inflated->size());
    return true;
}

void MutateSizeField(SplitLevelFile& file, std::size_t chunk, std::minstd_rand& random) {
    SplitLevelFile::Chunk& target = file.chunks[chunk];
    // delta is 1 to 64.
    const uint32_t delta = 1 + random() % 64;
    switch (random() % 8) {
        case 0: target.declaredSize += delta; break;
        // min clamps at zero instead of wrapping: a declared size of 10 with delta 40 gives 0.
        case 1: target.declaredSize -= std::min(delta, target.declaredSize); break;
        case 2: target.declaredSize /= 2; break;
        case 3: target.declaredSize = 0; break;
        // A value within 4096 of the largest uint32_t.
        case 4: target.declaredSize = 0xFFFFFFFFu - random() % 4096; break;
        // Any even value.
        case 5: target.declaredSize = static_cast<uint32_t>(random()) << 1; break;
        case 6: target.packedSize -= std::min(delta, target.packedSize); break;
        // A larger packedSize claims more bytes than the stream holds, so a reader of the result
        // takes the start of the next chunk as part of this stream.
        default: target.packedSize += delta; break;
    }
}

std::size_t MutateContainer(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                            const ByteMutator& mutate) {
    std::optional<SplitLevelFile> file = SplitContainer(data, size);
    if (!file) return 0;
    std::minstd_rand random(seed);
    // Of 16: 13 mutate a chunk's bytes, 2 a size field, 1 is left to the
    // raw mutations, which keep damaged streams and samples coming.
    const uint32_t action = random() % 16;
    if (action < 13) {
        const bool keepDeclaredSize = random() % 8 == 0;
        if (!MutateChunkBytes(*file, PickChunk(random), keepDeclaredSize, mutate)) return 0;
    } else if (action < 15) {
        MutateSizeField(*file, PickChunk(random), random);
    } else {
        return 0;
    }
    return CopyOut(JoinContainer(*file), data, maxSize);
}

std::size_t CrossOverContainers(const uint8_t* first, std::size_t firstSize, const uint8_t* second,
                                std::size_t secondSize, uint8_t* out, std::size_t maxOutSize, unsigned seed) {
    std::optional<SplitLevelFile> file = SplitContainer(first, firstSize);
    const std::optional<SplitLevelFile> other = SplitContainer(second, secondSize);
    if (!file || !other) return 0;
    std::minstd_rand random(seed);
    for (std::size_t chunk = 0; chunk < file->chunks.size(); ++chunk) {
        // Each chunk is taken from the other file with even odds; both files have the same number
        // of chunks.
        if (random() % 2 == 0) file->chunks[chunk] = other->chunks[chunk];
    }
    if (random() % 2 == 0) {
        // Splice the level-data blocks: the front of this one, the back of the other.
        constexpr std::size_t level = SplitLevelFile::kLevelDataChunk;
        const auto front = InflateChunk(file->chunks[level].stream, kInflatedLimit);
        const auto back = InflateChunk(other->chunks[level].stream, kInflatedLimit);
        if (front && back) {
            // Keeps a prefix of 0 to all of the front block and appends a suffix of the back
            // block. With blocks of 100 and 80 bytes, a cut at 40 and a start at 30 give 40 + 50 =
            // 90 bytes.
            std::vector<uint8_t> spliced(front->begin(), front->begin() + random() % (front->size() + 1));
            spliced.insert(spliced.end(), back->begin() + random() % (back->size() + 1), back->end());
            SplitLevelFile::Chunk& chunk = file->chunks[level];
            chunk.stream = DeflateChunk(spliced);
            chunk.packedSize = static_cast<uint32_t>(chunk.stream.size());
            // Both sizes are set to match the spliced block.
            chunk.declaredSize = static_cast<uint32_t>(spliced.size());
        }
    }
    return CopyOut(JoinContainer(*file), out, maxOutSize);
}
