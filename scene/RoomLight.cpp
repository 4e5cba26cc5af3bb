/*
 * Unpacks a room vertex's 1-5-5-5 light word into channels and scales a channel for the device's
 * colour or for a single multiply.
 */
#include "scene/RoomLight.h"

namespace {

constexpr uint32_t kWidening = 8;  // 5-bit channel to 8 bits

uint8_t Channel(uint16_t colour, int shift) { return static_cast<uint8_t>((colour >> shift) & 31); }

// The mask keeps five bits even if a channel was set above 31, so 33 widens as 1, to 8.
uint32_t Widened(uint8_t channel) { return (channel & 31u) * kWidening; }

}  // namespace

RoomLight DecodeRoomLight(uint16_t colour) { return {Channel(colour, 10), Channel(colour, 5), Channel(colour, 0)}; }

uint32_t ModulateTwiceDiffuse(const RoomLight& light) {
    // The neutral light of 16 in each channel widens to 128, giving 0xFF808080.
    return 0xFF000000u | Widened(light.red) << 16 | Widened(light.green) << 8 | Widened(light.blue);
}

double LightFactor(uint8_t channel) { return 2.0 * Widened(channel) / 255.0; }
