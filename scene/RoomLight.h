// The light of a room vertex, and how it lights a texel: the one home of the
// neutral value and of the 2x-modulate scale.
//
// A room vertex stores its light as a 1-5-5-5 word: red in bits 10-14,
// green in 5-9, blue in 0-4 (bit 15 unused). A channel of 16 shows a texel
// as it is, lower darkens it, higher brightens it up to about twice. The
// device draws that as a texture stage that modulates twice (2 x texel x
// diffuse, clamped) with the diffuse colour ModulateTwiceDiffuse gives; a
// file format that multiplies colours once takes LightFactor. Statics and
// items are drawn at kNeutralLight. Plain values: any thread.
#pragma once

#include <cstdint>

struct RoomLight {
    uint8_t red = 16;  // each 0..31
    uint8_t green = 16;
    uint8_t blue = 16;
    bool operator==(const RoomLight&) const = default;
};

// The channel value that shows a texel unchanged.
constexpr uint8_t kNeutralLightLevel = 16;
constexpr RoomLight kNeutralLight{kNeutralLightLevel, kNeutralLightLevel, kNeutralLightLevel};

// The three channels of a room vertex's colour word.
RoomLight DecodeRoomLight(uint16_t colour);

// The diffuse colour (A8R8G8B8, alpha 255) for a texture stage that
// modulates twice: each 5-bit channel widened to 8 bits by 8 (16 becomes
// 128, which shows a texel at 256/255 of itself).
uint32_t ModulateTwiceDiffuse(const RoomLight& light);

// What a texel's channel is multiplied by under a light channel, as the
// stage above does it: 2 x (8 x channel) / 255, so 16 gives 1.004 and 31
// gives 1.945. Not clamped: the result of the multiplication is.
double LightFactor(uint8_t channel);
