/*
 * Packs the pieces of a moveable's animation data into the word and byte arrays the level writer
 * stores. Mesh-tree nodes become four 32-bit words each, and animation records become 40
 * little-endian bytes each. Frames become 16-bit words: nine for the bounds and root offset, then
 * one or two per rotation, chosen by a std::visit on the rotation variant.
 */
#include "level/writer/AnimationRecords.h"

#include "level/Bytes.h"

namespace {

// Visitor that appends one rotation's words to the shared output vector, in the encoding its type
// selects.
struct RotationWords {
    std::vector<uint16_t>& out;

    void operator()(const ThreeAxisRotation& r) const {
        // The three 10-bit values fill bits 20-29, 10-19 and 0-9, and higher bits of each input
        // are dropped. For example, x=1, y=2, z=3 gives 0x00100803, written as the words 0x0010
        // then 0x0803. The top two bits of the first word are therefore always zero.
        const uint32_t packed = (uint32_t{r.x} & 1023) << 20 | (uint32_t{r.y} & 1023) << 10 | (uint32_t{r.z} & 1023);
        out.push_back(static_cast<uint16_t>(packed >> 16));
        out.push_back(static_cast<uint16_t>(packed));
    }
    void operator()(const SingleAxisRotation& r) const {
        // The axis (1 to 3) goes in the top two bits and the angle in the low twelve. For example,
        // Y with angle 100 gives 0x8064.
        out.push_back(static_cast<uint16_t>(static_cast<uint16_t>(r.axis) << 14 | (r.angle & 4095)));
    }
};

}  // namespace

// Each node gives flags, x, y and z, in node order; negative values keep their two's-complement
// bits.
std::vector<uint32_t> EncodeMeshTree(const std::vector<MeshTreeNodeDescription>& nodes) {
    std::vector<uint32_t> words;
    for (const MeshTreeNodeDescription& node : nodes) {
        for (int32_t value : {node.flags, node.x, node.y, node.z}) {
            words.push_back(static_cast<uint32_t>(value));
        }
    }
    return words;
}

// The record is 4+1+1+2 bytes, then 16 for the four speeds, then 16 for the eight 16-bit fields:
// 40 bytes in all.
std::vector<uint8_t> EncodeAnimations(const std::vector<AnimationDescription>& animations) {
    std::vector<uint8_t> out;
    for (const AnimationDescription& a : animations) {
        PutLittleEndian(out, a.frameOffset, 4);
        PutLittleEndian(out, a.frameRate, 1);
        PutLittleEndian(out, a.frameSize, 1);
        PutLittleEndian(out, a.state, 2);
        for (int32_t speed : a.speeds) {
            PutLittleEndian(out, static_cast<uint32_t>(speed), 4);
        }
        for (uint16_t field : {a.frameStart, a.frameEnd, a.nextAnimation, a.nextFrame, a.numStateChanges,
                               a.stateChangeOffset, a.numAnimCommands, a.animCommand}) {
            PutLittleEndian(out, field, 2);
        }
    }
    return out;
}

// The result is 9 words plus 2 per three-axis rotation and 1 per single-axis rotation.
std::vector<uint16_t> EncodeFrame(const FrameDescription& frame) {
    std::vector<uint16_t> words;
    for (int16_t value : frame.bounds) {
        words.push_back(static_cast<uint16_t>(value));
    }
    for (int16_t value : frame.offset) {
        words.push_back(static_cast<uint16_t>(value));
    }
    for (const RotationDescription& rotation : frame.rotations) {
        std::visit(RotationWords{words}, rotation);
    }
    return words;
}

std::vector<uint16_t> EncodeFrames(const std::vector<FrameDescription>& frames, uint8_t frameSize) {
    std::vector<uint16_t> words;
    for (const FrameDescription& frame : frames) {
        std::vector<uint16_t> encoded = EncodeFrame(frame);
        // Short frames are padded with zero words, but longer ones are not cut. For example, with
        // frameSize 12, a frame with one three-axis rotation (11 words) gets one zero word.
        if (encoded.size() < frameSize) {
            encoded.resize(frameSize, 0);
        }
        words.insert(words.end(), encoded.begin(), encoded.end());
    }
    return words;
}
