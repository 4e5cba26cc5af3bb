// The device of the software Direct3D: a back buffer and a 16-bit depth
// buffer in memory, the fixed-function states the viewer sets, and drawing of
// triangle lists and strips from one vertex stream.
//
// Stage 0's colour is its operation (D3DTOP_DISABLE, SELECTARG1, SELECTARG2,
// MODULATE or MODULATE2X) of its arguments (D3DTA_TEXTURE, D3DTA_DIFFUSE,
// or D3DTA_CURRENT, which at stage 0 is the diffuse colour), as Direct3D 8
// means them: no texture bound reads as white texels, a vertex format
// without a colour as a white diffuse colour. A draw whose modulation reads
// one source twice is refused (D3DERR_INVALIDCALL).
//
// Drawing runs on the threads SetRasterThreads (or TR4_THREADS) gives the
// device when it is made. On more than one, the pixels of draws and clears
// are done by Present at the latest, and before a texture or vertex buffer
// they read is locked; the device holds a reference to each such texture
// and vertex buffer until then.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/Rasterizer.h"
#include "platform/d3d8/SharedVertexBuffers.h"
#include "platform/d3d8/SoftObject.h"
#include "platform/d3d8/SoftTexture.h"
#include "platform/d3d8/SoftVertexBuffer.h"
#include "platform/d3d8/d3d8.h"

namespace softd3d {

// Largest back buffer accepted: sides up to 8192 and 16 Mi pixels in all.
constexpr UINT kMaxBackBufferSide = 8192;
constexpr uint64_t kMaxBackBufferPixels = uint64_t{4096} * 4096;

// Vertex formats a vertex shader handle may name, their fields in this
// order: position and colour (16 bytes a vertex); position and one pair of
// texture coordinates (20 bytes); position, colour and texture coordinates
// (24 bytes).
constexpr DWORD kFvfColoured = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD kFvfTextured = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr DWORD kFvfLit = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Device final : public RefCounted<IDirect3DDevice8>, public ISharedVertexBuffers, private PendingReader {
public:
    // The back buffer takes the window's client size where the parameters
    // give 0 (a client side below 1 counts as 1). The window must outlive
    // the device. Refused: no window (D3DERR_INVALIDCALL); a back buffer
    // format other than X8R8G8B8 or unknown, a depth format other than D16,
    // multisampling, or a back buffer above the limits (D3DERR_NOTAVAILABLE).
    static HRESULT Create(HWND window, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device);

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT CreateVertexBufferOver(std::shared_ptr<const BYTE[]> bytes, UINT length, DWORD fvf,
                                   IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture8** texture) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;

    // The threads this device draws on.
    int RasterThreads() const { return raster.Threads(); }

private:
    Device(HWND window, UINT width, UINT height, bool withDepth);
    ~Device() override;

    enum TransformSlot { kWorld, kView, kProjection, kTransformSlots };
    static int SlotOf(D3DTRANSFORMSTATETYPE state);
    const D3DMATRIX& WorldViewProjection();
    // How stage 0 colours the pixels of the next draw, or false when its
    // arguments cannot be combined.
    bool StageColour(bool& useTexture, ColourCombine& combine) const;
    FrameTarget Target();
    // Draws every pixel still to be drawn and lets the textures and vertex
    // buffers go; drawn, if given, gets the rows as the rasteriser's Finish
    // says.
    void FinishReading() override;
    void FinishReading(const RowsDrawn& drawn);

    HWND window;
    int width;
    int height;
    std::vector<uint32_t> colour;
    std::vector<uint16_t> depth;  // empty without a depth buffer

    D3DMATRIX transforms[kTransformSlots];
    D3DMATRIX combined;
    bool combinedStale = true;

    DWORD fillMode = D3DFILL_SOLID;
    DWORD cullMode = D3DCULL_CCW;
    DWORD lighting = TRUE;  // stored only: nothing is lit
    DWORD colourOp = D3DTOP_MODULATE;  // Direct3D's defaults for stage 0
    DWORD colourArg1 = D3DTA_TEXTURE;
    DWORD colourArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaTestEnable = FALSE;
    DWORD alphaReference = 0;  // only the low 8 bits count
    DWORD alphaFunction = D3DCMP_ALWAYS;

    RefPtr<IDirect3DVertexBuffer8> streamHolder;
    const VertexBuffer* stream = nullptr;
    UINT streamStride = 0;
    DWORD vertexFormat = 0;
    RefPtr<IDirect3DTexture8> textureHolder;
    const Texture* texture = nullptr;
    bool inScene = false;

    // Read by pixels still to be drawn.
    std::vector<RefPtr<IDirect3DTexture8>> texturesInUse;
    std::vector<RefPtr<IDirect3DVertexBuffer8>> buffersInUse;
    FrameRasteriser raster;  // after the buffers it draws into
};

}  // namespace softd3d
