#include "platform/d3d8/SoftwareAdapter.h"

#include <atomic>

#include "platform/d3d8/SoftObject.h"
#include "platform/d3d8/SoftTexture.h"

namespace softd3d {
namespace {

std::atomic<int> liveObjects{0};
std::atomic<uint32_t> refusedTextureFormat{D3DFMT_UNKNOWN};
std::atomic<int> texturesBeforeRefusal{0};

}  // namespace

void NoteObjectCreated() { ++liveObjects; }
void NoteObjectDestroyed() { --liveObjects; }
int LiveObjectCount() { return liveObjects.load(); }

void RefuseTextureFormat(D3DFORMAT format) { refusedTextureFormat = format; }

void RefuseNthTexture(int n) { texturesBeforeRefusal = n > 0 ? n : 0; }

bool TakeTextureRefusal() {
    int left = texturesBeforeRefusal.load();
    while (left > 0 && !texturesBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

bool TextureFormatAvailable(D3DFORMAT format) {
    return TextureBytesPerPixel(format) != 0 && format != refusedTextureFormat.load();
}

}  // namespace softd3d
