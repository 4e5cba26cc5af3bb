/*
 * Implements the software device over an in-memory back buffer and an optional 16-bit depth
 * buffer, both handed to a FrameRasteriser as its target. Create checks the parameters and sizes
 * the buffers. The setters check and store fixed-function state, and DrawPrimitive checks the
 * vertex range, turns that state into a DrawState and passes the triangles to the rasteriser. When
 * the rasteriser runs on more than one thread, pixels may be drawn later. DrawPrimitive therefore
 * makes the device the reader of the vertex buffer and texture and holds references to them until
 * FinishReading, which Present and the destructor call, finishes the rasteriser and lets them go.
 */
#include "platform/d3d8/SoftDevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/d3d8/SoftwareAdapter.h"

namespace softd3d {
namespace {

// Every transform and the combined matrix start as this identity, so a draw before any
// SetTransform passes positions through unchanged.
constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
// Any other flag, D3DCLEAR_STENCIL among them, makes Clear refuse the call.
constexpr DWORD kKnownClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
// Every pixel of the back buffer is opaque: the X byte is written as 0xFF.
constexpr uint32_t kOpaque = 0xFF000000u;

// out.m[row][column] is row row of a times column column of b, so Multiply(a, b) is a·b; swapping
// the arguments gives a different product.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[row][k] * b.m[k][column];
            }
            out.m[row][column] = sum;
        }
    }
    return out;
}

// The layout of a vertex format a vertex shader handle may name; none for
// any other.
std::optional<VertexLayout> LayoutOf(DWORD fvf) {
    // Only these three exact values match; a format with any further bit set gives none.
    switch (fvf) {
    case kFvfColoured:
        return VertexLayout::Coloured;
    case kFvfTextured:
        return VertexLayout::Textured;
    case kFvfLit:
        return VertexLayout::Lit;
    default:
        return std::nullopt;
    }
}

// Bytes of a vertex of the format; 0 for a format not accepted.
UINT VertexSize(DWORD fvf) {
    const std::optional<VertexLayout> layout = LayoutOf(fvf);
    return layout ? VertexBytes(*layout) : 0;
}

// Maps z in 0..1 to 0..65535, rounded to nearest: 0.5 gives 32767.5 + 0.5, stored as 32768, and 1
// gives 65535. Clear checks the range first, so the cast cannot overflow.
uint16_t DepthValue(float z) { return static_cast<uint16_t>(z * 65535.0f + 0.5f); }

// The same five operations StageColour handles; SetTextureStageState refuses any other.
bool IsColourOperation(DWORD value) {
    return value == D3DTOP_DISABLE || value == D3DTOP_SELECTARG1 || value == D3DTOP_SELECTARG2 ||
           value == D3DTOP_MODULATE || value == D3DTOP_MODULATE2X;
}

// StageColour tells only D3DTA_TEXTURE apart from the other two.
bool IsColourArgument(DWORD value) {
    return value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE;
}

// Keeps resource, and its bytes as they are, until the pixels that read
// them are drawn: reader becomes its reader (after the one before finishes)
// and holds a reference in inUse.
template <class Resource, class Interface>
void HoldForReading(PendingReader* reader, Resource* resource, std::vector<RefPtr<Interface>>& inUse) {
    // The back check spares consecutive draws from one resource another reference. The Reader
    // check catches one held earlier in the list, since the reader is set only together with a
    // push.
    if ((!inUse.empty() && inUse.back().Get() == resource) || resource->Reader() == reader) {
        return;  // held already
    }
    if (PendingReader* other = resource->Reader()) {
        // The other device draws all its pending pixels and lets its resources go, so this
        // resource then has no reader but this one.
        other->FinishReading();  // a resource serves one device at a time
    }
    resource->SetReader(reader);
    // The reference keeps the resource alive for pending pixels even after the application
    // releases it.
    inUse.push_back(RefPtr<Interface>::Share(resource));
}

// Lets the resources go, their readers cleared.
template <class Resource, class Interface>
void LetGo(std::vector<RefPtr<Interface>>& inUse) {
    // Readers are cleared before the references drop, so a resource that lives on elsewhere is not
    // left pointing at this device.
    for (const RefPtr<Interface>& held : inUse) {
        static_cast<Resource*>(held.Get())->SetReader(nullptr);
    }
    inUse.clear();
}

}  // namespace

HRESULT Device::Create(HWND window, const D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice8** device) {
    if (window == nullptr || device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const bool formatOk =
        parameters.BackBufferFormat == D3DFMT_UNKNOWN || parameters.BackBufferFormat == D3DFMT_X8R8G8B8;
    const bool depthOk = !parameters.EnableAutoDepthStencil || parameters.AutoDepthStencilFormat == D3DFMT_D16;
    if (!formatOk || !depthOk || parameters.MultiSampleType != D3DMULTISAMPLE_NONE) {
        return D3DERR_NOTAVAILABLE;
    }
    // A client width or height of 0 or below becomes 1.
    const UINT width = parameters.BackBufferWidth != 0 ? parameters.BackBufferWidth
                                                       : static_cast<UINT>(std::max(1, window->ClientWidth()));
    const UINT height = parameters.BackBufferHeight != 0 ? parameters.BackBufferHeight
                                                         : static_cast<UINT>(std::max(1, window->ClientHeight()));
    // 8192 x 2048 (exactly 16 Mi pixels) passes; 8192 x 8192 fails the pixel limit. The product is
    // taken in 64 bits so it cannot wrap.
    if (width > kMaxBackBufferSide || height > kMaxBackBufferSide ||
        uint64_t{width} * height > kMaxBackBufferPixels) {
        return D3DERR_NOTAVAILABLE;
    }
    // The vectors or the rasteriser may throw bad_alloc; that becomes E_OUTOFMEMORY and *device is
    // left as it was.
    try {
        *device = new Device(window, width, height, parameters.EnableAutoDepthStencil != FALSE);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Colour starts opaque black and depth at 0xFFFF, the far end. Target() is called for raster after
// colour and depth are built, so the pointers it takes are to their final storage.
Device::Device(HWND window_, UINT width_, UINT height_, bool withDepth)
    : window(window_),
      width(static_cast<int>(width_)),
      height(static_cast<int>(height_)),
      colour(size_t{width_} * height_, kOpaque),
      depth(withDepth ? size_t{width_} * height_ : 0, 0xFFFF),
      transforms{kIdentity, kIdentity, kIdentity},
      combined(kIdentity),
      raster(Target(), RasterThreadsForNewDevices(width, height), RasterKernelForNewDevices()) {}

// FinishReading also clears this device as reader of each held texture and vertex buffer before
// the device goes.
Device::~Device() {
    // The rasteriser's helpers may still be drawing what the device holds.
    FinishReading();
}

// ------------------------------------------------------------ frame buffer

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD /*stencil*/) {
    const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
    // The negated range test also refuses a NaN z, for which both comparisons are false.
    if ((flags & ~kKnownClearFlags) != 0 || (count != 0 && rects == nullptr) || (clearDepth && depth.empty()) ||
        !(z >= 0.0f && z <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    // Or-ing kOpaque forces the top byte to 0xFF whatever alpha the colour gives.
    const std::optional<uint32_t> pixel =
        (flags & D3DCLEAR_TARGET) != 0 ? std::optional<uint32_t>(color | kOpaque) : std::nullopt;
    const std::optional<uint16_t> depthValue = clearDepth ? std::optional<uint16_t>(DepthValue(z)) : std::nullopt;
    const D3DRECT whole = {0, 0, width, height};
    // Count 0 means the whole back buffer; the given rectangles are passed on as they are.
    const D3DRECT* areas = count == 0 ? &whole : rects;
    const DWORD areaCount = count == 0 ? 1 : count;
    for (DWORD i = 0; i < areaCount; ++i) {
        raster.Clear(areas[i].x1, areas[i].y1, areas[i].x2, areas[i].y2, pixel, depthValue);
    }
    return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                        const RGNDATA* dirtyRegion) {
    // Part-frame presents are not offered: the whole back buffer goes out.
    if (sourceRect != nullptr || destRect != nullptr || dirtyRegion != nullptr || inScene) {
        return D3DERR_INVALIDCALL;
    }
    HWND destination = destWindowOverride != nullptr ? destWindowOverride : window;
    // On several threads each band of rows goes to the window on the thread
    // that drew it, as soon as it is drawn.
    if (raster.Threads() > 1 && destination->BeginRows(width, height)) {
        const uint32_t* pixels = colour.data();
        const int pitch = width;
        // The rasteriser calls this with each band's row range as it finishes it; pitch is in
        // pixels.
        FinishReading([destination, pixels, pitch](int firstRow, int endRow) {
            destination->PresentRows(pixels, pitch, firstRow, endRow);
        });
        // EndRows comes only after FinishReading has returned, so every band has been sent.
        destination->EndRows();
        return D3D_OK;
    }
    FinishReading();
    destination->PresentFrame(colour.data(), width, height, width);
    return D3D_OK;
}

FrameTarget Device::Target() {
    // Both buffers use the width as their pitch; a device without depth gives a null depth
    // pointer.
    return FrameTarget{colour.data(), depth.empty() ? nullptr : depth.data(), width, height, width};
}

// -------------------------------------------------------------- transforms

int Device::SlotOf(D3DTRANSFORMSTATETYPE state) {
    // Every other transform type gets -1, which the callers refuse.
    switch (state) {
    case D3DTS_WORLD:
        return kWorld;
    case D3DTS_VIEW:
        return kView;
    case D3DTS_PROJECTION:
        return kProjection;
    }
    return -1;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const int slot = SlotOf(state);
    if (slot < 0 || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    transforms[slot] = *matrix;
    // The product is rebuilt at the next draw, not here, so setting all three transforms costs one
    // multiplication.
    combinedStale = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const int slot = SlotOf(state);
    if (slot < 0 || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = transforms[slot];
    return D3D_OK;
}

const D3DMATRIX& Device::WorldViewProjection() {
    if (combinedStale) {
        // World times view times projection, in that argument order.
        combined = Multiply(Multiply(transforms[kWorld], transforms[kView]), transforms[kProjection]);
        combinedStale = false;
    }
    return combined;
}

// --------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT width_, UINT height_, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture_) {
    if (usage != 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    // A format with a known size that is not available is refused here; a format of unknown size
    // goes on to Texture::Create to be refused there.
    if (TextureBytesPerPixel(format) != 0 && !TextureFormatAvailable(format)) {
        return D3DERR_NOTAVAILABLE;
    }
    // When this returns true, the call fails before any texture is made.
    if (TakeTextureRefusal()) {
        return E_OUTOFMEMORY;
    }
    return Texture::Create(width_, height_, levels, format, texture_);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** vertexBuffer) {
    if (usage != 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    return VertexBuffer::Create(length, fvf, vertexBuffer);
}

HRESULT Device::CreateVertexBufferOver(std::shared_ptr<const BYTE[]> bytes, UINT length, DWORD fvf,
                                       IDirect3DVertexBuffer8** vertexBuffer) {
    // No usage or pool is given, so nothing is checked here beyond what CreateOver checks.
    return VertexBuffer::CreateOver(std::move(bytes), length, fvf, vertexBuffer);
}

// ------------------------------------------------------------------ states

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) {
    if (streamNumber != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Stream 0 is the only stream accepted; a repeat of the current buffer and stride returns
    // before the cast.
    if (streamData != nullptr && streamData == streamHolder.Get() && stride == streamStride) {
        return D3D_OK;  // already set (and known to be ours)
    }
    // A buffer not made by VertexBuffer is refused; null clears the stream, and DrawPrimitive then
    // refuses.
    const auto* ours = dynamic_cast<const VertexBuffer*>(streamData);
    if (streamData != nullptr && ours == nullptr) {
        return D3DERR_INVALIDCALL;  // made by another implementation
    }
    // The old buffer's reference drops here; if pending pixels still read it, buffersInUse keeps
    // it alive.
    streamHolder = RefPtr<IDirect3DVertexBuffer8>::Share(streamData);
    stream = ours;
    streamStride = stride;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
    // Only kFvfColoured, kFvfTextured and kFvfLit are accepted as handles.
    if (VertexSize(handle) == 0) {
        return D3DERR_INVALIDCALL;
    }
    vertexFormat = handle;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    switch (state) {
    case D3DRS_FILLMODE:
        if (value != D3DFILL_SOLID && value != D3DFILL_WIREFRAME) {
            return D3DERR_INVALIDCALL;
        }
        fillMode = value;
        return D3D_OK;
    case D3DRS_CULLMODE:
        if (value != D3DCULL_NONE && value != D3DCULL_CW && value != D3DCULL_CCW) {
            return D3DERR_INVALIDCALL;
        }
        cullMode = value;
        return D3D_OK;
    case D3DRS_LIGHTING:
        // Lighting, alpha test enable and the alpha reference are stored unchecked; only the alpha
        // function is range-checked.
        lighting = value;
        return D3D_OK;
    case D3DRS_ALPHATESTENABLE:
        alphaTestEnable = value;
        return D3D_OK;
    case D3DRS_ALPHAREF:
        alphaReference = value;
        return D3D_OK;
    case D3DRS_ALPHAFUNC:
        if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS) {
            return D3DERR_INVALIDCALL;
        }
        alphaFunction = value;
        return D3D_OK;
    }
    // Any render state not listed is refused.
    return D3DERR_INVALIDCALL;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    switch (state) {
    case D3DRS_FILLMODE:
        *value = fillMode;
        return D3D_OK;
    case D3DRS_CULLMODE:
        *value = cullMode;
        return D3D_OK;
    case D3DRS_LIGHTING:
        *value = lighting;
        return D3D_OK;
    case D3DRS_ALPHATESTENABLE:
        *value = alphaTestEnable;
        return D3D_OK;
    case D3DRS_ALPHAREF:
        *value = alphaReference;
        return D3D_OK;
    case D3DRS_ALPHAFUNC:
        *value = alphaFunction;
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage != 0) {
        return D3DERR_INVALIDCALL;
    }
    switch (type) {
    case D3DTSS_COLOROP:
        if (!IsColourOperation(value)) {
            return D3DERR_INVALIDCALL;
        }
        colourOp = value;
        return D3D_OK;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
        if (!IsColourArgument(value)) {
            return D3DERR_INVALIDCALL;
        }
        (type == D3DTSS_COLORARG1 ? colourArg1 : colourArg2) = value;
        return D3D_OK;
    case D3DTSS_ALPHAOP:
        // The alpha operation and argument are stored unchecked; DrawPrimitive counts the
        // texture's alpha only for SELECTARG1 of D3DTA_TEXTURE.
        alphaOp = value;
        return D3D_OK;
    case D3DTSS_ALPHAARG1:
        alphaArg1 = value;
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture8* texture_) {
    if (stage != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Also covers setting null while null is bound.
    if (texture_ == textureHolder.Get()) {
        return D3D_OK;  // already set (and known to be ours), or null again
    }
    const auto* ours = dynamic_cast<const Texture*>(texture_);
    if (texture_ != nullptr && ours == nullptr) {
        return D3DERR_INVALIDCALL;  // made by another implementation
    }
    textureHolder = RefPtr<IDirect3DTexture8>::Share(texture_);
    texture = ours;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DTexture8** texture_) {
    if (stage != 0 || texture_ == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture_ = textureHolder.Get();
    if (*texture_ != nullptr) {
        (*texture_)->AddRef();
    }
    return D3D_OK;
}

// ----------------------------------------------------------------- drawing

HRESULT Device::BeginScene() {
    if (inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = false;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const bool list = type == D3DPT_TRIANGLELIST;
    // Draws outside a scene, other primitive types, zero primitives or no stream are refused.
    if (!inScene || (!list && type != D3DPT_TRIANGLESTRIP) || primitiveCount == 0 || stream == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const UINT vertexSize = VertexSize(vertexFormat);
    if (vertexSize == 0 || streamStride < vertexSize) {
        return D3DERR_INVALIDCALL;
    }
    // A list takes three vertices a triangle, a strip two more than its triangles. A strip of 4
    // from vertex 10 uses vertices 10 to 15; at stride 24 with 24-byte vertices it needs 15 x 24 +
    // 24 = 384 bytes.
    const uint64_t vertexCount = list ? uint64_t{primitiveCount} * 3 : uint64_t{primitiveCount} + 2;
    const uint64_t lastVertex = uint64_t{startVertex} + vertexCount - 1;
    if (lastVertex * streamStride + vertexSize > stream->Length()) {
        return D3DERR_INVALIDCALL;  // the buffer does not hold that many vertices
    }
    DrawState state;
    bool useTexture = false;
    if (!StageColour(useTexture, state.combine)) {
        return D3DERR_INVALIDCALL;
    }
    state.fill = fillMode == D3DFILL_WIREFRAME ? FillMode::Wireframe : FillMode::Solid;
    state.cull = cullMode == D3DCULL_CW    ? CullMode::Clockwise
                 : cullMode == D3DCULL_CCW ? CullMode::CounterClockwise
                                           : CullMode::None;
    // Without a texture bound, state.texture keeps its default.
    if (useTexture && texture != nullptr) {
        state.texture = texture->View();
    }
    // Stage 0's alpha is the texture's only when its alpha operation selects
    // the texture; disabled, or selecting the diffuse colour, it is opaque.
    state.alphaTest = AlphaTest{alphaTestEnable != FALSE, alphaFunction, alphaReference & 0xFFu,
                                alphaOp == D3DTOP_SELECTARG1 && alphaArg1 == D3DTA_TEXTURE};
    // On one thread pixels are drawn before Triangles returns, so nothing is held.
    if (raster.Threads() > 1) {  // drawn later: what the draw reads is kept as it is until then
        // SetStreamSource accepted only VertexBuffer objects, so this cast matches.
        HoldForReading(this, static_cast<VertexBuffer*>(streamHolder.Get()), buffersInUse);
        if (state.texture.texels != nullptr) {
            HoldForReading(this, static_cast<Texture*>(textureHolder.Get()), texturesInUse);
        }
    }
    raster.SetState(state);
    VertexSource source;
    source.data = stream->Data() + size_t{startVertex} * streamStride;
    source.stride = streamStride;
    source.layout = *LayoutOf(vertexFormat);  // accepted by SetVertexShader
    // WorldViewProjection rebuilds the product first if a transform changed since the last draw.
    std::memcpy(source.matrix, WorldViewProjection().m, sizeof source.matrix);
    raster.Triangles(source, primitiveCount, list ? Topology::List : Topology::Strip);
    return D3D_OK;
}

// Called by another device taking over a resource, by Present and by the destructor.
void Device::FinishReading() { FinishReading({}); }

void Device::FinishReading(const RowsDrawn& drawn) {
    // The rasteriser finishes before anything is let go, so no pixel reads a resource after its
    // reference drops.
    raster.Finish(drawn);
    LetGo<Texture>(texturesInUse);
    LetGo<VertexBuffer>(buffersInUse);
}

// A modulation reads its two arguments; a selection one; a disabled stage
// passes the diffuse colour on. Without a colour in the vertex format the
// diffuse colour is white, which a plain modulation leaves the texel as it is.
bool Device::StageColour(bool& useTexture, ColourCombine& combine) const {
    // With the defaults (MODULATE of TEXTURE and CURRENT) the texture is read and modulated.
    // MODULATE of TEXTURE with TEXTURE, or of DIFFUSE with CURRENT, gives two equal flags and is
    // refused.
    const bool firstIsTexture = colourArg1 == D3DTA_TEXTURE;
    const bool secondIsTexture = colourArg2 == D3DTA_TEXTURE;
    switch (colourOp) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
        useTexture = colourOp == D3DTOP_SELECTARG1 ? firstIsTexture : secondIsTexture;
        // Selecting a non-texture argument modulates by the unbound, white texels, which leaves
        // the diffuse colour.
        combine = useTexture ? ColourCombine::Texel : ColourCombine::Modulate;
        break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
        if (firstIsTexture == secondIsTexture) {
            return false;
        }
        useTexture = true;
        combine = colourOp == D3DTOP_MODULATE ? ColourCombine::Modulate : ColourCombine::Modulate2x;
        break;
    default:  // disabled
        useTexture = false;
        combine = ColourCombine::Modulate;
        break;
    }
    // kFvfTextured has no diffuse colour, so its default modulation becomes the texel alone;
    // MODULATE2X is left as it is.
    if ((vertexFormat & D3DFVF_DIFFUSE) == 0 && combine == ColourCombine::Modulate) {
        combine = ColourCombine::Texel;
    }
    return true;
}

}  // namespace softd3d
