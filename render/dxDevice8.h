// The render device: one Direct3D device with a clear colour, a perspective
// projection, a look-at camera, texture page creation, and upload and draw of
// polygon buffers. Without a device every operation that needs one does
// nothing and reports E_FAIL (or null).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d8/d3dx8.h"
#include "render/ComPtr.h"

class dxBufferColor8;
class dxBufferLuz;

class dxDevice8 {
public:
    dxDevice8();
    ~dxDevice8() = default;
    dxDevice8(const dxDevice8&) = delete;
    dxDevice8& operator=(const dxDevice8&) = delete;

    IDirect3DDevice8* GetDevice() const { return d3dDevice.get(); }
    // Takes over the reference passed in; a device held before is released.
    void SetDevice(IDirect3DDevice8* device) { d3dDevice.reset(device); }

    // Only the low 8 bits of each component count.
    HRESULT SetClearColor(int32_t red, int32_t green, int32_t blue);
    // The opaque colour Clear uses.
    D3DCOLOR GetClearColor() const;
    HRESULT Clear(bool withDepth);
    HRESULT Present();

    HRESULT SetProjection(float zNear, float zFar, float aspect, float fovY);
    // An orthographic projection instead: a view volume width x height units
    // wide about the view axis, from zNear to zFar in front of the eye.
    HRESULT SetOrthographic(float width, float height, float zNear, float zFar);
    HRESULT SetEye(float x, float y, float z);
    HRESULT SetTarget(float x, float y, float z);
    // The camera's up direction, +y until set.
    HRESULT SetUp(float x, float y, float z);
    const D3DXMATRIX& GetProjection() const { return projection; }
    const D3DXMATRIX& GetView() const { return view; }

    // A managed texture with a full mip chain whose level 0 gets the
    // width x height pixels (rows packed, 4 bytes a pixel for A8R8G8B8, 2 for
    // R5G6B5 and A1R5G5B5). Null for another format, null pixels or any failure. The
    // caller owns the one reference.
    IDirect3DTexture8* CreateTexture(int32_t width, int32_t height, D3DFORMAT format, const void* pixels);
    // The same from pixels the caller holds: where the device's texture can
    // share them (a 32-bit format on the software device), level 0 reads them
    // where they are and keeps them alive instead of taking a copy; the
    // caller must not change them while it does. Otherwise as above.
    IDirect3DTexture8* CreateTexture(int32_t width, int32_t height, D3DFORMAT format,
                                     std::shared_ptr<const BYTE[]> pixels);

    // Builds the buffer and stores a new vertex buffer made from it: a copy of
    // its vertex array, or the array itself where the device can share it.
    HRESULT UploadBuffer(dxBufferColor8* buffer);
    // Draws the buffer polygon by polygon under its flags, with its world
    // matrix (then reset). Mode 2 draws untextured wireframe; other modes act as 0.
    HRESULT DrawBuffer(dxBufferColor8* buffer, int32_t mode);
    // Draws the buffer as above at the world given for this draw alone: the
    // buffer's own world matrix is neither used nor reset, so one buffer can
    // be drawn at many places in a frame.
    HRESULT DrawBuffer(const dxBufferColor8* buffer, const D3DXMATRIX& world, int32_t mode = 0);

    // How lit buffers take the light of their vertices: not at all (the
    // texels as they are: full bright), or as stage 0's D3DTOP_MODULATE or
    // D3DTOP_MODULATE2X of the texel and the vertex colour.
    enum class VertexLight { FullBright, Modulate, Modulate2x };
    void SetVertexLight(VertexLight light) { vertexLight = light; }
    VertexLight GetVertexLight() const { return vertexLight; }

    // Builds the lit buffer and stores a new vertex buffer made from its
    // triangle list (shared with the buffer where the device can).
    HRESULT UploadLitBuffer(dxBufferLuz* buffer);
    // Draws the lit buffer batch by batch, each with one call under its own
    // culling, fill, page and cut-out state and the vertex light, with the
    // world matrix given (the buffer has none of its own).
    HRESULT DrawLitBuffer(dxBufferLuz* buffer, const D3DXMATRIX& world);

    // While on, textured polygons flagged kPolygonAlphaTested are drawn with
    // the alpha test, so their texels of alpha 0 are not drawn. Off (the
    // default), drawing sets no alpha state at all.
    void SetCutouts(bool on) { cutouts = on; }
    bool Cutouts() const { return cutouts; }

private:
    HRESULT SetViewTransform();
    HRESULT SetProjectionTransform();
    IDirect3DTexture8* NewTexture(int32_t width, int32_t height, D3DFORMAT format, const void* pixels);
    static bool CopyIntoTopLevel(IDirect3DTexture8* texture, int32_t width, int32_t height, D3DFORMAT format,
                                 const void* pixels);
    IDirect3DVertexBuffer8* NewVertexBufferOf(dxBufferColor8& buffer, UINT length);
    IDirect3DVertexBuffer8* NewVertexBuffer(DWORD fvf, UINT length, const void* data,
                                            std::shared_ptr<const BYTE[]> shared);
    void SetVertexLightStates();
    bool BindVertices(IDirect3DVertexBuffer8* vertexBuffer, int32_t stride, int32_t fvf);
    bool BindBuffer(const dxBufferColor8* buffer);
    HRESULT DrawBoundBuffer(const dxBufferColor8& buffer, const D3DXMATRIX& world, int32_t mode);
    void SetPolygonStates(int32_t flags, IDirect3DTexture8* texture, int32_t mode);
    void SetCutoutStates(int32_t flags, int32_t mode);

    ComPtr<IDirect3DDevice8> d3dDevice;
    int32_t clearRed = 0;
    int32_t clearGreen = 0;
    int32_t clearBlue = 0;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    bool cutouts = false;
    VertexLight vertexLight = VertexLight::Modulate;
    // Whether the device's alpha test was last left on.
    bool alphaTestOn = false;
};
