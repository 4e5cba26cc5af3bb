/*
 * Keeps process-wide settings and counters in atomics, so any thread may set or read them. Tests
 * set refusals, thread counts and the rasteriser build, and the Direct3D object and its devices
 * query them when devices and textures are made. Each RefCounted constructor and destructor moves
 * the live-object counter.
 */
#include "platform/d3d8/SoftwareAdapter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/d3d8/SoftObject.h"
#include "platform/d3d8/SoftTexture.h"

namespace softd3d {
namespace {

std::atomic<int> liveObjects{0};
// The starting value refuses nothing new, since TextureBytesPerPixel already rejects
// D3DFMT_UNKNOWN.
std::atomic<uint32_t> refusedTextureFormat{D3DFMT_UNKNOWN};
std::atomic<int> texturesBeforeRefusal{0};
std::atomic<int> rasterThreads{0};
std::atomic<RasterKernel> rasterKernel{BestRasterKernel()};
constexpr int kMaxRasterThreads = 8;

// TR4_THREADS as a whole number from 1 to 8, or 0 when unset or anything else.
int ThreadsFromEnvironment() {
    const char* value = std::getenv("TR4_THREADS");
    if (value == nullptr) {
        return 0;
    }
    const std::string text(value);
    // Only a single digit from 1 to 8 counts. Values such as "9", "08", "2 " and "" all give 0.
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxRasterThreads) {
        return 0;
    }
    return text[0] - '0';
}

}  // namespace

void NoteObjectCreated() { ++liveObjects; }
void NoteObjectDestroyed() { --liveObjects; }
int LiveObjectCount() { return liveObjects.load(); }

void RefuseTextureFormat(D3DFORMAT format) { refusedTextureFormat = format; }

void SetRasterThreads(int threads) { rasterThreads = std::clamp(threads, 0, kMaxRasterThreads); }

// The order is an explicit setting, then TR4_THREADS, then the buffer size. 640 x 480 is 307200
// pixels, enough for two threads on two or more cores, while 512 x 384 is 196608 pixels, so one
// thread.
int RasterThreadsForNewDevices(int width, int height) {
    if (const int chosen = rasterThreads.load(); chosen != 0) {
        return chosen;
    }
    if (const int fromEnvironment = ThreadsFromEnvironment(); fromEnvironment != 0) {
        return fromEnvironment;
    }
    const bool large = long{width} * long{height} >= kPixelsForTwoThreads;
    return large && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

void SetRasterKernel(RasterKernel kernel) { rasterKernel = kernel; }

RasterKernel RasterKernelForNewDevices() { return rasterKernel.load(); }

void RefuseNthTexture(int n) { texturesBeforeRefusal = n > 0 ? n : 0; }

bool TakeTextureRefusal() {
    int left = texturesBeforeRefusal.load();
    // Each call lowers a positive count by one. left keeps the value from before the decrement, so
    // only the call that takes it from 1 to 0 returns true. Once at 0 it stays there.
    while (left > 0 && !texturesBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

bool TextureFormatAvailable(D3DFORMAT format) {
    return TextureBytesPerPixel(format) != 0 && format != refusedTextureFormat.load();
}

}  // namespace softd3d
