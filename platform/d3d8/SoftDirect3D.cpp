#include "platform/d3d8/SoftDirect3D.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "platform/d3d8/SoftDevice.h"
#include "platform/d3d8/SoftTexture.h"
#include "platform/d3d8/SoftwareAdapter.h"

namespace softd3d {
namespace {

std::atomic<int> liveObjects{0};
std::atomic<uint32_t> refusedTextureFormat{D3DFMT_UNKNOWN};
std::atomic<int> texturesBeforeRefusal{0};
std::atomic<int> rasterThreads{0};
constexpr int kMaxRasterThreads = 8;

// TR4_THREADS as a whole number from 1 to 8, or 0 when unset or anything else.
int ThreadsFromEnvironment() {
    const char* value = std::getenv("TR4_THREADS");
    if (value == nullptr) {
        return 0;
    }
    const std::string text(value);
    if (text.empty() || text.size() > 1 || text[0] < '1' || text[0] > '0' + kMaxRasterThreads) {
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

int RasterThreadsForNewDevices() {
    if (const int chosen = rasterThreads.load(); chosen != 0) {
        return chosen;
    }
    if (const int fromEnvironment = ThreadsFromEnvironment(); fromEnvironment != 0) {
        return fromEnvironment;
    }
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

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

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *mode = kDesktopMode;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL) {
        return D3DERR_INVALIDCALL;
    }
    const bool usable = adapterFormat == kDesktopMode.Format && usage == 0 && resourceType == D3DRTYPE_TEXTURE &&
                        TextureFormatAvailable(checkFormat);
    return usable ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** returnedDevice) {
    if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL || parameters == nullptr ||
        returnedDevice == nullptr || (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) == 0) {
        return D3DERR_INVALIDCALL;
    }
    HWND window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    return Device::Create(window, *parameters, returnedDevice);
}

}  // namespace softd3d

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    try {
        return new softd3d::Direct3D();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
