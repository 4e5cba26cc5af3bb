// Checks of the container mutator of fuzz_load_level, run by CTest in the
// fuzz build (which has no GoogleTest): a faulty mutator would not crash,
// it would only stop reaching the parser, and no fuzz run would say so.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/ContainerMutator.h"
#include "level/writer/LevelWriter.h"

namespace {

// Counts every failed check; main turns it into the exit status that CTest reads.
int failures = 0;

// Records a failure and carries on instead of stopping, so a single run reports every broken
// check.
void Check(bool condition, const std::string& what) {
    if (!condition) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// The smallest level the writer makes that has a mesh with one triangle and three sample bytes, so
// each chunk and the tail hold something.
LevelDescription MeshLevel() {
    LevelDescription level;
    level.textiles32 = PatternBytes(1, 64, 1);
    MeshDescription mesh;
    mesh.vertices = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}};
    mesh.triangles = {{{0, 1, 2}, 0, 0}};
    level.meshes = {mesh};
    level.objectTextures = {ObjectTextureDescription{}};
    level.sampleData = {9, 8, 7};
    return level;
}

// Flips the first byte and appends 0xAB: the result is known exactly.
std::size_t FlipAndAppend(uint8_t* bytes, std::size_t size, std::size_t maxSize) {
    if (size > 0) bytes[0] ^= 0xFF;
    if (size < maxSize) bytes[size++] = 0xAB;
    return size;
}

// Grows the copy by one byte so FlipAndAppend has room to append; for example {1, 2} becomes
// {0xFE, 2, 0xAB}, the exact block expected after a mutation.
std::vector<uint8_t> FlippedAndAppended(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() + 1);
    FlipAndAppend(bytes.data(), bytes.size() - 1, bytes.size());
    return bytes;
}

// The split must keep every byte: joining gives back the written image, and the tail is the 4
// bytes of numSamples plus the 3 sample bytes.
void SplitAndJoinRoundTrip() {
    const std::vector<uint8_t> image = WriteLevelFile(MeshLevel());
    const auto file = SplitContainer(image.data(), image.size());
    Check(file.has_value(), "a written level splits");
    if (file) {
        Check(JoinContainer(*file) == image, "join gives the image back");
        Check(file->tail.size() == 4 + 3, "tail holds numSamples and the sample bytes");
    }
}

void SplitRefusesWhatIsNoContainer() {
    const std::vector<uint8_t> image = WriteLevelFile(MeshLevel());
    const LevelFileLayout layout = DescribeLevelFile(MeshLevel());
    struct Case {
        const char* name;
        std::size_t length;
    };
    // Each cut comes from the writer's layout. Header offset plus 6 stops partway through the
    // chunk's two 32-bit size fields. Data offset plus 3 leaves the level-data packed size
    // claiming more bytes than remain.
    const Case cuts[] = {
        {"inside the header", 5},
        {"inside the first chunk's sizes", layout.chunkHeader[0] + 6},
        {"inside the level-data stream", layout.chunkData[3] + 3},
    };
    for (const Case& cut : cuts) {
        Check(!SplitContainer(image.data(), cut.length), std::string("no split when cut ") + cut.name);
    }
}

void ChunkBytesAreMutatedInflated() {
    const LevelDescription level = MeshLevel();
    const std::vector<uint8_t> image = WriteLevelFile(level);
    const std::vector<uint8_t> expected = FlippedAndAppended(EncodeLevelData(level));
    // Both modes must give a stream that inflates to the same mutated block; only the declared
    // size differs between them.
    for (const bool keepDeclaredSize : {false, true}) {
        // The image is split again on each pass, so the second mode starts from the unmutated
        // chunk.
        auto file = SplitContainer(image.data(), image.size());
        const uint32_t declaredBefore = file->chunks[3].declaredSize;
        Check(MutateChunkBytes(*file, SplitLevelFile::kLevelDataChunk, keepDeclaredSize, FlipAndAppend),
              "level-data chunk mutates");
        const SplitLevelFile::Chunk& chunk = file->chunks[3];
        Check(InflateChunk(chunk.stream, 1 << 20) == expected, "the inflated block is the mutated block");
        Check(chunk.packedSize == chunk.stream.size(), "packed size follows the new stream");
        const uint32_t declared = keepDeclaredSize ? declaredBefore : static_cast<uint32_t>(expected.size());
        Check(chunk.declaredSize == declared, "declared size follows the new block unless kept");
        const std::vector<uint8_t> joined = JoinContainer(*file);
        // Splitting the joined image again shows the rewritten packed size matches the new stream,
        // so later fields did not move.
        Check(SplitContainer(joined.data(), joined.size()).has_value(), "the mutated image still splits");
    }
}

// A chunk that does not inflate must make MutateChunkBytes return false and leave the split
// untouched, byte for byte.
void CorruptStreamIsLeftAlone() {
    LevelDescription level = MeshLevel();
    level.chunks[3].corruptStream = true;
    const std::vector<uint8_t> image = WriteLevelFile(level);
    auto file = SplitContainer(image.data(), image.size());
    Check(file.has_value(), "a corrupt stream still splits");
    if (!file) return;
    Check(!MutateChunkBytes(*file, 3, false, FlipAndAppend), "a corrupt stream does not mutate");
    Check(JoinContainer(*file) == image, "and is left unchanged");
}

// Over many seeds most mutations change the inflated level data and keep a
// container; none writes past maxSize; a non-container is never touched.
void MutateContainerReachesTheBlock() {
    const LevelDescription level = MeshLevel();
    const std::vector<uint8_t> image = WriteLevelFile(level);
    const std::vector<uint8_t> block = EncodeLevelData(level);
    constexpr int kSeeds = 400;
    int blockChanged = 0;
    int fellBack = 0;
    for (unsigned seed = 0; seed < kSeeds; ++seed) {
        // The 512 spare bytes give a re-deflated chunk room to grow; their total is passed as
        // maxSize.
        std::vector<uint8_t> data = image;
        data.resize(image.size() + 512);
        const std::size_t size = MutateContainer(data.data(), image.size(), data.size(), seed, FlipAndAppend);
        Check(size <= data.size(), "result fits the buffer");
        if (size == 0) {
            ++fellBack;
            // Only the first image.size() bytes are compared, since the spare bytes past them are
            // not part of the input.
            Check(std::equal(image.begin(), image.end(), data.begin()), "a fallback leaves the input unchanged");
            continue;
        }
        const auto file = SplitContainer(data.data(), size);
        if (!file) continue;  // a packed-size mutation moved the later fields
        const auto inflated = InflateChunk(file->chunks[3].stream, 1 << 20);
        // A change counts only when chunk 3 still inflates and its bytes differ from the original
        // block.
        if (inflated && *inflated != block) ++blockChanged;
    }
    // With 400 seeds, more than 200 must reach the block, and between 1 and 99 must fall back.
    Check(blockChanged > kSeeds / 2, "most mutations change the inflated level data (" +
                                         std::to_string(blockChanged) + " of " + std::to_string(kSeeds) + ")");
    Check(fellBack > 0 && fellBack < kSeeds / 4, "some, not many, fall back to raw mutations (" +
                                                     std::to_string(fellBack) + ")");

    // Seven bytes end inside the 10-byte header, so the split fails and MutateContainer must
    // return 0 without writing.
    std::vector<uint8_t> noise = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> before = noise;
    noise.resize(64);
    Check(MutateContainer(noise.data(), before.size(), noise.size(), 1, FlipAndAppend) == 0,
          "a non-container falls back");
    Check(std::equal(before.begin(), before.end(), noise.begin()), "and is left unchanged");
}

void CrossOverTakesChunksOfBoth() {
    LevelDescription other = MeshLevel();
    // A second mesh and a different tile pattern make the other level's chunks differ from the
    // first's, so a mix can be told apart from either input.
    other.meshes.push_back(other.meshes[0]);
    other.textiles32 = PatternBytes(1, 64, 2);
    const std::vector<uint8_t> first = WriteLevelFile(MeshLevel());
    const std::vector<uint8_t> second = WriteLevelFile(other);
    int differentFromBoth = 0;
    for (unsigned seed = 0; seed < 50; ++seed) {
        // Capacity is the sum of both sizes, so a cross-over is never refused for lack of room.
        std::vector<uint8_t> out(first.size() + second.size());
        const std::size_t size =
            CrossOverContainers(first.data(), first.size(), second.data(), second.size(), out.data(), out.size(), seed);
        Check(size > 0, "two containers cross over");
        out.resize(size);
        Check(SplitContainer(out.data(), out.size()).has_value(), "the cross-over is a container");
        if (out != first && out != second) ++differentFromBoth;
    }
    // More than 10 of the 50 seeds must give an image equal to neither input.
    Check(differentFromBoth > 10, "cross-overs mix the two");
    std::vector<uint8_t> out(first.size());
    // Three bytes cannot hold a container header, so the cross-over must return 0.
    const uint8_t noise[] = {1, 2, 3};
    Check(CrossOverContainers(first.data(), first.size(), noise, 3, out.data(), out.size(), 1) == 0,
          "no cross-over with a non-container");
}

}  // namespace

// Every check runs in turn; the exit status is 0 only when none failed.
int main() {
    SplitAndJoinRoundTrip();
    SplitRefusesWhatIsNoContainer();
    ChunkBytesAreMutatedInflated();
    CorruptStreamIsLeftAlone();
    MutateContainerReachesTheBlock();
    CrossOverTakesChunksOfBoth();
    if (failures == 0) std::printf("container mutator: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
