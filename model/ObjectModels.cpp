/*
 * Builds every model once from the level. The constructor decodes the animation table to collect
 * sorted frame starts, and it maps mesh pointers to list positions. For each moveable it then
 * reads the parts' meshes, tree nodes and animation range, and each static gets its mesh position
 * from the same map. Animation records are not stored: Animation decodes them again from the level
 * on each call. FrameCount measures an animation's words up to the next larger frame start, so
 * Frame depends both on the level kept by reference and on frameStarts_.
 */
#include "model/ObjectModels.h"

#include <algorithm>

#include "level/Bytes.h"
#include "level/trLevel.h"

namespace {

// Fields sit at fixed byte offsets: the frame offset at 0, two bytes at 4 and 5, the state at 6,
// four 32-bit speeds over bytes 8 to 23, and eight 16-bit fields over bytes 24 to 39, filling all
// 40 bytes.
AnimationRecord DecodeAnimation(const trAnimation& raw) {
    const uint8_t* b = raw.bytes;
    AnimationRecord a;
    a.frameOffset = ReadU32(b, 0);
    a.frameRate = b[4];
    a.frameSize = b[5];
    a.state = ReadU16(b, 6);
    for (std::size_t i = 0; i < a.speeds.size(); ++i) {
        a.speeds[i] = static_cast<int32_t>(ReadU32(b, 8 + 4 * i));
    }
    // The pointers list the trailing fields in their stored order, so field i is read at byte 24 +
    // 2i; reordering this list would misread them.
    uint16_t* tail[] = {&a.frameStart, &a.frameEnd, &a.nextAnimation, &a.nextFrame, &a.numStateChanges,
                        &a.stateChangeOffset, &a.numAnimCommands, &a.animCommand};
    for (std::size_t i = 0; i < std::size(tail); ++i) {
        *tail[i] = ReadU16(b, 24 + 2 * i);
    }
    return a;
}

// The node of part (>= 1), or zeros when it lies outside the tree words.
MeshTreeNode ReadNode(const trLevel& level, uint32_t meshTree, uint32_t part) {
    // Each node is four words and part 1's node starts at meshTree, so part 3's starts at meshTree
    // + 8; the sum is taken in 64 bits so it cannot wrap to a small index.
    const uint64_t first = uint64_t{meshTree} + 4 * (uint64_t{part} - 1);
    // The start is tested first so the subtraction cannot underflow; together the two tests
    // require all four words to lie inside the array.
    if (first >= level.meshTrees.size() || level.meshTrees.size() - first < 4) {
        return {};
    }
    const auto word = [&](uint64_t i) { return static_cast<int32_t>(level.meshTrees[first + i]); };
    return {word(0), word(1), word(2), word(3)};
}

// The parts a moveable has: one per pointer-table entry from its first on,
// up to numMeshes. A part past the table could name no mesh; a damaged
// record claiming 65,535 of them would cost 20 bytes each.
uint32_t PartCount(const trLevel& level, const MoveableRecord& record) {
    const std::size_t pointers = level.meshPointers.size();
    if (record.startingMesh >= pointers) {
        return 0;
    }
    // Example: 10 pointers, startingMesh 7 and numMeshes 5 give min(5, 3) = 3 parts.
    return static_cast<uint32_t>(std::min<std::size_t>(record.numMeshes, pointers - record.startingMesh));
}

std::vector<int32_t> PartMeshes(const MeshPointerMap& map, const MoveableRecord& record, uint32_t parts) {
    std::vector<int32_t> meshes(parts);
    for (uint32_t part = 0; part < parts; ++part) {
        // Widened before adding so startingMesh + part cannot wrap in 16 or 32 bits.
        meshes[part] = map.PositionOf(uint64_t{record.startingMesh} + part);
    }
    return meshes;
}

// The first animation of every moveable that has one, sorted.
std::vector<uint16_t> AnimationStarts(const std::vector<MoveableRecord>& records) {
    std::vector<uint16_t> starts;
    for (const MoveableRecord& record : records) {
        // Moveables without an animation are left out so they cannot end another's range.
        if (record.animation != kNoAnimation) {
            starts.push_back(record.animation);
        }
    }
    // Sorted for the binary search in AnimationsEnd; duplicates are harmless because upper_bound
    // passes every start equal to first.
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The first animation index above first that another moveable starts at,
// or the end of the table. (A search: a damaged level may hold a great many
// moveables.)
uint32_t AnimationsEnd(const std::vector<uint16_t>& starts, uint32_t first, std::size_t tableSize) {
    // Example: starts {0, 0, 12, 30} with first 12 give 30; with first 30 they give tableSize.
    const auto next = std::upper_bound(starts.begin(), starts.end(), first);
    // A start past the table is capped at tableSize so the range never runs beyond the table.
    return static_cast<uint32_t>(next == starts.end() ? tableSize : std::min<std::size_t>(*next, tableSize));
}

// A rotation starting at words[at], reading no word at or past end; advances
// at past it. Zero angles when the rotation does not fit.
MeshAngles ReadRotation(const uint16_t* words, uint64_t& at, uint64_t end) {
    // With no word left, at is left unchanged.
    if (at >= end) {
        return {};
    }
    const uint16_t a = words[at];
    // The top two bits pick the form: 1, 2 or 3 is a single word turning about x, y or z alone by
    // its low 12 bits, already in 4,096 steps; 0 is the two-word form.
    const uint16_t axis = a >> 14;
    if (axis != 0) {
        at += 1;
        const auto angle = static_cast<uint16_t>(a & 4095);
        return {axis == 1 ? angle : uint16_t{0}, axis == 2 ? angle : uint16_t{0}, axis == 3 ? angle : uint16_t{0}};
    }
    // A two-word rotation cut off by end uses up the rest of the frame, so every later rotation in
    // it also reads as zeros.
    if (end - at < 2) {
        at = end;
        return {};
    }
    // The 32 bits hold x in bits 20 to 29, y in 10 to 19 and z in 0 to 9. Example: an x field of
    // 256 scales to 1,024, a quarter turn.
    const uint32_t v = uint32_t{a} << 16 | words[at + 1];
    at += 2;
    const auto scaled = [](uint32_t tenBits) { return static_cast<uint16_t>((tenBits & 1023) * 4); };
    return {scaled(v >> 20), scaled(v >> 10), scaled(v)};
}

}  // namespace

ObjectLibrary::ObjectLibrary(const trLevel& level) : level_(level) {
    // An unfilled table holds only empty slots: none at all, rather than
    // as many as a damaged count declares.
    animationCount_ = TableFilled(level, "animations")
                          ? std::min<std::size_t>(level.numAnimations, level.animations.size())
                          : 0;
    // Only non-empty slots give frame starts, so an empty slot's offset cannot cut another
    // animation's frames short.
    for (uint32_t i = 0; i < animationCount_; ++i) {
        const AnimationRecord record = DecodeAnimation(level.animations[i]);
        if (record.frameSize != 0) {
            frameStarts_.push_back(record.frameOffset);
        }
    }
    std::sort(frameStarts_.begin(), frameStarts_.end());

    // The smaller of the declared and held byte counts, so mesh records are looked for only in
    // bytes actually present.
    const auto bytes = static_cast<uint32_t>(std::min<std::size_t>(level.meshDataBytes, level.meshData.byteCount()));
    const MeshPointerMap map(level, MeshRecordOffsets(level.meshData.bytes(), bytes));
    const std::vector<MoveableRecord> records = ReadMoveables(level);
    const std::vector<uint16_t> starts = AnimationStarts(records);
    moveables_.reserve(records.size());
    for (const MoveableRecord& record : records) {
        MoveableModel model;
        model.record = record;
        const uint32_t parts = PartCount(level, record);
        model.meshes = PartMeshes(map, record, parts);
        model.nodes.resize(parts);
        // Part 0 keeps its zero node; the tree holds nodes only from part 1 on.
        for (uint32_t part = 1; part < parts; ++part) {
            model.nodes[part] = ReadNode(level, record.meshTree, part);
        }
        // A first animation outside the table leaves firstAnimation and animationCount at 0: the
        // moveable has no animations.
        if (record.animation != kNoAnimation && record.animation < animationCount_) {
            model.firstAnimation = record.animation;
            // Example: first animation 12 with the next start at 30 gives 18 animations, 12 to 29.
            model.animationCount = AnimationsEnd(starts, record.animation, animationCount_) - record.animation;
        }
        moveables_.push_back(std::move(model));
    }
    // Looked up only after every moveable is built. The pointer stays valid because moveables_
    // does not grow in the loop below.
    const MoveableModel* skin = FindMoveable(kPlayerMeshesObjectID);
    for (MoveableModel& model : moveables_) {
        if (model.record.objectID != kPlayerObjectID || skin == nullptr) {
            continue;
        }
        // Only the slots both lists hold are replaced; any further player parts keep their own
        // meshes.
        for (std::size_t part = 0; part < std::min(model.meshes.size(), skin->meshes.size()); ++part) {
            model.meshes[part] = skin->meshes[part];
        }
    }
    for (const StaticMeshRecord& record : ReadStaticMeshes(level)) {
        statics_.push_back({record, map.PositionOf(record.mesh)});
    }
}

// A linear search that returns the first match, so later entries with the same objectID are never
// found.
const MoveableModel* ObjectLibrary::FindMoveable(uint32_t objectID) const {
    const auto found = std::find_if(moveables_.begin(), moveables_.end(),
                                    [&](const MoveableModel& m) { return m.record.objectID == objectID; });
    return found == moveables_.end() ? nullptr : &*found;
}

std::optional<AnimationRecord> ObjectLibrary::Animation(uint32_t index) const {
    if (index >= animationCount_) {
        return std::nullopt;
    }
    return DecodeAnimation(level_.animations[index]);
}

uint32_t ObjectLibrary::FrameCount(uint32_t index) const {
    const std::optional<AnimationRecord> record = Animation(index);
    if (!record || record->frameSize == 0) {
        return 0;
    }
    // The frame words counted in bytes, the unit frameOffset uses, so the two limits compare
    // directly.
    uint64_t limit = uint64_t{level_.frames.size()} * 2;
    // Animations sharing this offset are passed over by upper_bound; the next larger start bounds
    // this one.
    const auto next = std::upper_bound(frameStarts_.begin(), frameStarts_.end(), record->frameOffset);
    if (next != frameStarts_.end()) {
        limit = std::min<uint64_t>(limit, *next);
    }
    if (record->frameOffset >= limit) {
        return 0;
    }
    // Example: offset 100, next start 220 and frameSize 20 give 110 - 50 = 60 words, so 3 frames.
    const uint64_t words = limit / 2 - record->frameOffset / 2;
    return static_cast<uint32_t>(std::min<uint64_t>(words / record->frameSize, UINT32_MAX));
}

std::optional<AnimationFrame> ObjectLibrary::Frame(uint32_t index, uint32_t frame, uint32_t meshCount) const {
    // FrameCount is 0 for an index outside the table, so the record dereferenced below always
    // exists.
    if (frame >= FrameCount(index)) {
        return std::nullopt;
    }
    const AnimationRecord record = *Animation(index);
    // The offset is in bytes and frame sizes in words. Example: offset 100, frame 2 and size 20
    // start at word 50 + 40 = 90.
    const uint64_t start = uint64_t{record.frameOffset} / 2 + uint64_t{frame} * record.frameSize;
    const uint64_t end = start + record.frameSize;  // within the words: FrameCount saw to it
    const uint16_t* words = level_.frames.get();
    AnimationFrame out;
    uint64_t at = start;
    // Six bounds words, then three offset words, come before the rotations; a frame too short for
    // them reads zeros.
    for (int16_t& value : out.bounds) {
        value = at < end ? static_cast<int16_t>(words[at++]) : 0;
    }
    for (int16_t& value : out.offset) {
        value = at < end ? static_cast<int16_t>(words[at++]) : 0;
    }
    out.rotations.reserve(meshCount);
    // Each rotation takes one or two words, so its place depends on the encodings before it;
    // rotations past the frame's end come back as zero angles.
    for (uint32_t mesh = 0; mesh < meshCount; ++mesh) {
        out.rotations.push_back(ReadRotation(words, at, end));
    }
    return out;
}
