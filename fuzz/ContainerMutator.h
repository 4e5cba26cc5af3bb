// Mutation of .tr4 container images beneath their zlib streams, for the
// custom mutator of fuzz_load_level. A byte-level mutation of a compressed
// chunk almost always fails the stream check, so the parser behind it never
// sees a changed block. Here a chunk is inflated, its bytes are mutated,
// and it is deflated again with its size fields rewritten to match (or,
// sometimes, deliberately not).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

// A container image split at its fields. Anything after the fourth chunk
// (numSamples and the sample bytes) is kept as raw tail bytes.
struct SplitLevelFile {
    static constexpr std::size_t kHeaderBytes = 10;  // version, three tile counts
    static constexpr std::size_t kLevelDataChunk = 3;

    struct Chunk {
        uint32_t declaredSize = 0;
        uint32_t packedSize = 0;
        std::vector<uint8_t> stream;
    };
    std::array<uint8_t, kHeaderBytes> header{};
    std::array<Chunk, 4> chunks{};
    std::vector<uint8_t> tail;
};

// Null when the image ends inside the header or a chunk's sizes, or a
// packed size claims more bytes than follow.
std::optional<SplitLevelFile> SplitContainer(const uint8_t* data, std::size_t size);
std::vector<uint8_t> JoinContainer(const SplitLevelFile& file);

// The whole stream inflated, or null when it is not one complete zlib
// stream or inflates to more than limit bytes.
std::optional<std::vector<uint8_t>> InflateChunk(const std::vector<uint8_t>& stream, std::size_t limit);
std::vector<uint8_t> DeflateChunk(const std::vector<uint8_t>& bytes);

// Mutates bytes[0..size) in a buffer of capacity maxSize, returns the new
// size (libFuzzer's LLVMFuzzerMutate, or a plain function in tests).
using ByteMutator = std::function<std::size_t(uint8_t* bytes, std::size_t size, std::size_t maxSize)>;

// The chunk inflated, mutated and deflated again, its packed size the new
// stream's length and its declared size the new inflated length (unless
// keepDeclaredSize). False, changing nothing, when the chunk does not
// inflate.
bool MutateChunkBytes(SplitLevelFile& file, std::size_t chunk, bool keepDeclaredSize, const ByteMutator& mutate);

// Rewrites one size field of the chunk: the declared inflated size near or
// far from the truth, or (rarely) the packed size, which shifts every later
// field.
void MutateSizeField(SplitLevelFile& file, std::size_t chunk, std::minstd_rand& random);

// One mutation of a container image in place (capacity maxSize). Returns the
// new size, or 0 when the image is not a container whose chosen chunk
// inflates, or the result would not fit: the caller then mutates the raw
// bytes instead.
std::size_t MutateContainer(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                            const ByteMutator& mutate);

// Combines two container images into out (capacity maxOutSize): the chunks
// picked from either, and sometimes a level-data block spliced from the
// front of one and the back of the other. Returns the size, or 0 when
// either is not a container or the result would not fit.
std::size_t CrossOverContainers(const uint8_t* first, std::size_t firstSize, const uint8_t* second,
                                std::size_t secondSize, uint8_t* out, std::size_t maxOutSize, unsigned seed);
