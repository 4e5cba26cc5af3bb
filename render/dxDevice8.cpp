/*
 * Wraps one Direct3D 8 device: stores a clear colour and camera matrices and sends the transforms
 * on each change, makes texture pages, and uploads and draws polygon buffers. Textures and vertex
 * buffers are made over caller memory where the texture or device implements the sharing
 * interfaces, else created and filled by a copy. UploadBuffer builds a buffer and stores its
 * vertex buffer, which DrawBuffer then binds to stream 0 before drawing each polygon under states
 * set from its flags. Cut-out state carries between draws through alphaTestOn, so alpha states are
 * reset only after a test was turned on.
 */
#include "render/dxDevice8.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/d3d8/SharedTexels.h"
#include "platform/d3d8/SharedVertexBuffers.h"
#include "render/dxBuffer.h"

namespace {

// The draw mode that forces untextured wireframe; every other value draws as the flags say.
constexpr int32_t kDrawUntexturedWireframe = 2;

D3DCOLOR OpaqueColour(int32_t red, int32_t green, int32_t blue) {
    // Each component is masked to 8 bits: OpaqueColour(300, 0, 0) keeps 300 & 0xFF = 0x2C and
    // gives 0xFF2C0000.
    return 0xFF000000u | ((static_cast<uint32_t>(red) & 0xFFu) << 16) | ((static_cast<uint32_t>(green) & 0xFFu) << 8) |
           (static_cast<uint32_t>(blue) & 0xFFu);
}

// Bytes per pixel of the formats texture pages are made in; 0 for others.
size_t BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
            return 2;
        default:
            return 0;
    }
}

// Success codes such as S_FALSE pass through unchanged; every failure becomes E_FAIL.
HRESULT PassOrFail(HRESULT result) { return SUCCEEDED(result) ? result : E_FAIL; }

}  // namespace

dxDevice8::dxDevice8() {
    // The view stays identity until one of SetEye, SetTarget or SetUp rebuilds it.
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&view);
}

HRESULT dxDevice8::SetClearColor(int32_t red, int32_t green, int32_t blue) {
    clearRed = red;
    clearGreen = green;
    clearBlue = blue;
    return D3D_OK;
}

D3DCOLOR dxDevice8::GetClearColor() const { return OpaqueColour(clearRed, clearGreen, clearBlue); }

HRESULT dxDevice8::Clear(bool withDepth) {
    if (!d3dDevice) {
        return E_FAIL;
    }
    const DWORD flags = withDepth ? (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) : D3DCLEAR_TARGET;
    // The depth buffer is cleared to 1.0, the far plane; Clear's own result is not examined.
    d3dDevice->Clear(0, nullptr, flags, GetClearColor(), 1.0f, 0);
    return D3D_OK;
}

HRESULT dxDevice8::Present() {
    if (!d3dDevice) {
        return E_FAIL;
    }
    return PassOrFail(d3dDevice->Present(nullptr, nullptr, nullptr, nullptr));
}

HRESULT dxDevice8::SetProjection(float zNear, float zFar, float aspect, float fovY) {
    // D3DX takes the same values in another order (field of view, aspect, near, far) than this
    // method.
    D3DXMatrixPerspectiveFovLH(&projection, fovY, aspect, zNear, zFar);
    return SetProjectionTransform();
}

HRESULT dxDevice8::SetOrthographic(float width, float height, float zNear, float zFar) {
    D3DXMatrixOrthoLH(&projection, width, height, zNear, zFar);
    return SetProjectionTransform();
}

// The result of SetTransform is not examined.
HRESULT dxDevice8::SetProjectionTransform() {
    // The matrix is stored before this check, so GetProjection reflects a projection set while no
    // device is held.
    if (!d3dDevice) {
        return E_FAIL;
    }
    d3dDevice->SetTransform(D3DTS_PROJECTION, &projection);
    return D3D_OK;
}

HRESULT dxDevice8::SetEye(float x, float y, float z) {
    eye = D3DXVECTOR3(x, y, z);
    return SetViewTransform();
}

HRESULT dxDevice8::SetTarget(float x, float y, float z) {
    target = D3DXVECTOR3(x, y, z);
    return SetViewTransform();
}

HRESULT dxDevice8::SetUp(float x, float y, float z) {
    up = D3DXVECTOR3(x, y, z);
    return SetViewTransform();
}

HRESULT dxDevice8::SetViewTransform() {
    // Rebuilt from all three vectors on every setter and before the device check, so GetView
    // follows the setters even without a device.
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    if (!d3dDevice) {
        return E_FAIL;
    }
    return d3dDevice->SetTransform(D3DTS_VIEW, &view);
}

IDirect3DTexture8* dxDevice8::CreateTexture(int32_t width, int32_t height, D3DFORMAT format, const void* pixels) {
    ComPtr<IDirect3DTexture8> texture(NewTexture(width, height, format, pixels));
    // On a failed copy the ComPtr releases the texture; on success release hands its one reference
    // to the caller.
    return texture && CopyIntoTopLevel(texture.get(), width, height, format, pixels) ? texture.release() : nullptr;
}

IDirect3DTexture8* dxDevice8::CreateTexture(int32_t width, int32_t height, D3DFORMAT format,
                                            std::shared_ptr<const BYTE[]> pixels) {
    ComPtr<IDirect3DTexture8> texture(NewTexture(width, height, format, pixels.get()));
    if (!texture) {
        return nullptr;
    }
    auto* sharing = dynamic_cast<ISharedTexels*>(texture.get());
    // Only a texture implementing ISharedTexels can read the caller's pixels in place; if it
    // refuses, the pixels are copied as in the other overload.
    if (sharing != nullptr && SUCCEEDED(sharing->ShareTopLevel(pixels))) {
        return texture.release();
    }
    return CopyIntoTopLevel(texture.get(), width, height, format, pixels.get()) ? texture.release() : nullptr;
}

// An empty managed texture with a full mip chain, or null when the request
// or the device cannot make one.
IDirect3DTexture8* dxDevice8::NewTexture(int32_t width, int32_t height, D3DFORMAT format, const void* pixels) {
    // Levels 0 asks D3DX for the full mip chain; null pixels are refused here because
    // CopyIntoTopLevel reads from them.
    if (!d3dDevice || pixels == nullptr || BytesPerPixel(format) == 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    IDirect3DTexture8* created = nullptr;
    if (FAILED(D3DXCreateTexture(d3dDevice.get(), static_cast<UINT>(width), static_cast<UINT>(height), 0, 0, format,
                                 D3DPOOL_MANAGED, &created))) {
        return nullptr;
    }
    return created;
}

bool dxDevice8::CopyIntoTopLevel(IDirect3DTexture8* texture, int32_t width, int32_t height, D3DFORMAT format,
                                 const void* pixels) {
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || locked.pBits == nullptr) {
        return false;
    }
    // Copies width x height x bytes per pixel in one block: 64 x 32 in A8R8G8B8 is 8192 bytes.
    std::memcpy(locked.pBits, pixels,
                static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format));
    texture->UnlockRect(0);
    return true;
}

// A new vertex buffer of length bytes holding the buffer's built array, or
// null: made over the array itself when the device can share it and the
// buffer can hand it out, else created, locked and filled by a copy.
IDirect3DVertexBuffer8* dxDevice8::NewVertexBufferOf(dxBufferColor8& buffer, UINT length) {
    // ShareVertexData is asked for only when the device can share; otherwise NewVertexBuffer gets
    // null and copies.
    const bool sharing = dynamic_cast<ISharedVertexBuffers*>(d3dDevice.get()) != nullptr;
    return NewVertexBuffer(static_cast<DWORD>(buffer.GetFVF()), length, buffer.GetVertexData(),
                           sharing ? buffer.ShareVertexData() : nullptr);
}

// A new vertex buffer of length bytes of the format: made over the shared
// block when there is one (and the device can share), else created, locked
// and filled by a copy of data. Null on failure.
IDirect3DVertexBuffer8* dxDevice8::NewVertexBuffer(DWORD fvf, UINT length, const void* data,
                                                   std::shared_ptr<const BYTE[]> shared) {
    IDirect3DVertexBuffer8* created = nullptr;
    auto* sharing = dynamic_cast<ISharedVertexBuffers*>(d3dDevice.get());
    // A null shared block, as a buffer gives before its first build, falls back to the copy path.
    if (sharing != nullptr && shared != nullptr) {
        return SUCCEEDED(sharing->CreateVertexBufferOver(std::move(shared), length, fvf, &created)) ? created : nullptr;
    }
    if (FAILED(d3dDevice->CreateVertexBuffer(length, 0, fvf, D3DPOOL_DEFAULT, &created)) || created == nullptr) {
        return nullptr;
    }
    ComPtr<IDirect3DVertexBuffer8> vertexBuffer(created);  // released unless handed out below
    BYTE* locked = nullptr;
    // Every early return below releases the new buffer through the ComPtr.
    if (FAILED(vertexBuffer->Lock(0, length, &locked, 0))) {
        return nullptr;
    }
    if (locked == nullptr) {
        vertexBuffer->Unlock();
        return nullptr;
    }
    std::memcpy(locked, data, length);
    vertexBuffer->Unlock();
    return vertexBuffer.release();
}

HRESULT dxDevice8::UploadBuffer(dxBufferColor8* buffer) {
    // Build returning -1 means nothing was added since the last build: the upload fails and the
    // stored vertex buffer stays. Build is not called when the device or buffer is missing.
    if (!d3dDevice || buffer == nullptr || buffer->Build() == -1) {
        return E_FAIL;
    }
    // For instance 10 vertices at a 24-byte stride give 240 bytes.
    const UINT length = static_cast<UINT>(buffer->GetVertexCount()) * static_cast<UINT>(buffer->GetStride());
    IDirect3DVertexBuffer8* vertexBuffer = NewVertexBufferOf(*buffer, length);
    if (vertexBuffer == nullptr) {
        return E_FAIL;
    }
    // SetVertexBuffer releases the previous vertex buffer; ClearDirty makes the next Build return
    // -1 until polygons are added.
    buffer->SetVertexBuffer(vertexBuffer);
    buffer->ClearDirty();
    return D3D_OK;
}

void dxDevice8::SetPolygonStates(int32_t flags, IDirect3DTexture8* texture, int32_t mode) {
    d3dDevice->SetRenderState(D3DRS_FILLMODE, (flags & kPolygonWireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    // Culling is reset to none, then set by each bit in turn, so counter-clockwise wins when both
    // are set.
    d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (flags & kPolygonCullClockwise) {
        d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    }
    if (flags & kPolygonCullCounterClockwise) {
        d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    // The page is bound only with kPolygonTextured; mode 2 then overrides both texture and fill.
    d3dDevice->SetTexture(0, (flags & kPolygonTextured) ? texture : nullptr);
    if (mode == kDrawUntexturedWireframe) {
        d3dDevice->SetTexture(0, nullptr);
        d3dDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    }
    // Alpha states are touched only while cut-outs are on or a test was left on, so turning
    // cut-outs off still switches a left-on test off at the next polygon.
    if (cutouts || alphaTestOn) {
        SetCutoutStates(flags, mode);
    }
}

// A cut-out keeps the texels whose alpha (stage 0 selecting the texture's)
// is above 0; every other polygon is drawn with the test off and the alpha
// operation disabled, as DrawBuffer leaves it.
void dxDevice8::SetCutoutStates(int32_t flags, int32_t mode) {
    // The test needs cut-outs on, both the alpha-tested and textured bits, and a mode other than
    // untextured wireframe.
    const bool test = cutouts && (flags & kPolygonAlphaTested) && (flags & kPolygonTextured) &&
                      mode != kDrawUntexturedWireframe;
    d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, test ? TRUE : FALSE);
    if (test) {
        d3dDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d3dDevice->SetRenderState(D3DRS_ALPHAREF, 0);
        d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    alphaTestOn = test;
}

// Stream 0 and its vertex format for a draw, with Direct3D's lighting off.
bool dxDevice8::BindVertices(IDirect3DVertexBuffer8* vertexBuffer, int32_t stride, int32_t fvf) {
    // In Direct3D 8 an FVF code passed to SetVertexShader selects fixed-function processing of
    // that format.
    if (FAILED(d3dDevice->SetStreamSource(0, vertexBuffer, static_cast<UINT>(stride))) ||
        FAILED(d3dDevice->SetVertexShader(static_cast<DWORD>(fvf)))) {
        return false;
    }
    // With lighting off, vertex colours are used as stored rather than lit by the device.
    d3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    return true;
}

bool dxDevice8::BindBuffer(const dxBufferColor8* buffer) {
    return d3dDevice && buffer != nullptr &&
           BindVertices(buffer->GetVertexBuffer(), buffer->GetStride(), buffer->GetFVF());
}

HRESULT dxDevice8::DrawBuffer(dxBufferColor8* buffer, int32_t mode) {
    if (!BindBuffer(buffer)) {
        return E_FAIL;
    }
    // Copied first, because the buffer's world is reset before the draw uses it.
    const D3DXMATRIX world = buffer->GetWorld();
    buffer->ResetWorld();
    return DrawBoundBuffer(*buffer, world, mode);
}

HRESULT dxDevice8::DrawBuffer(const dxBufferColor8* buffer, const D3DXMATRIX& world, int32_t mode) {
    if (!BindBuffer(buffer)) {
        return E_FAIL;
    }
    return DrawBoundBuffer(*buffer, world, mode);
}

// The draw after the buffer's vertices are bound: the world transform, then
// the polygons in build order inside one scene.
HRESULT dxDevice8::DrawBoundBuffer(const dxBufferColor8& buffer, const D3DXMATRIX& world, int32_t mode) {
    d3dDevice->SetTransform(D3DTS_WORLD, &world);
    // Each triangle and each quad is one polygon, drawn with a call of its own.
    const int32_t polygonCount = buffer.GetTriangleCount() + buffer.GetQuadCount();
    if (FAILED(d3dDevice->BeginScene())) {
        return E_FAIL;
    }
    // Baseline for every polygon: colour from the texel alone and the alpha operation off;
    // SetCutoutStates may enable alpha for one polygon.
    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    UINT start = 0;
    // Vertices are consumed in build order: a triangle, a quad and a triangle start at 0, 3 and 7.
    for (int32_t i = 0; i < polygonCount; ++i) {
        const int32_t flags = buffer.GetPolygonFlags(i);
        SetPolygonStates(flags, buffer.GetPolygonTexture(i), mode);
        if (flags & kPolygonQuad) {
            // A quad's 4 vertices draw as a strip of 2 triangles.
            d3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
            start += 4;
        } else {
            d3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, start, 1);
            start += 3;
        }
    }
    // DrawPrimitive results are not examined; only BeginScene and EndScene decide the result.
    return FAILED(d3dDevice->EndScene()) ? E_FAIL : D3D_OK;
}
