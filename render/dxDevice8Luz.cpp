// The render device's drawing of lit buffers (dxBufferLuz).
#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"

// Calls Build on the buffer first; a result of -1 fails before any device call. It then copies the
// buffer's records into a new vertex buffer made with the buffer's FVF, and passes on what
// ShareVertexData returns.
HRESULT dxDevice8::UploadLitBuffer(dxBufferLuz* buffer) {
    if (!d3dDevice || buffer == nullptr || buffer->Build() == -1) {
        return E_FAIL;
    }
    // The byte length is vertex count times stride: for example, 6 records of 24 bytes each give
    // 144 bytes.
    const UINT length = static_cast<UINT>(buffer->GetVertexCount()) * static_cast<UINT>(buffer->GetStride());
    IDirect3DVertexBuffer8* vertexBuffer = NewVertexBuffer(static_cast<DWORD>(buffer->GetFVF()), length,
                                                           buffer->GetVertexData(), buffer->ShareVertexData());
    if (vertexBuffer == nullptr) {
        return E_FAIL;
    }
    buffer->SetVertexBuffer(vertexBuffer);
    // The dirty mark is cleared only after the new vertex buffer is set; every failure returns
    // before this point.
    buffer->ClearDirty();
    return D3D_OK;
}

// Stage 0's colour from the texel and the vertex colour, as the vertex
// light asks.
void dxDevice8::SetVertexLightStates() {
    // vertexLight indexes this table, so it must convert to 0, 1 or 2. 0 shows the texel alone, 1
    // multiplies it by the vertex colour, and 2 multiplies it and doubles the result.
    static constexpr DWORD kOperations[] = {D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_MODULATE2X};
    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, kOperations[static_cast<int>(vertexLight)]);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// Binds the buffer's uploaded vertex buffer and sets the world matrix. It then draws every batch
// as a triangle list inside one BeginScene/EndScene pair, so only EndScene's outcome decides the
// result once the scene has begun.
HRESULT dxDevice8::DrawLitBuffer(dxBufferLuz* buffer, const D3DXMATRIX& world) {
    if (!d3dDevice || buffer == nullptr ||
        !BindVertices(buffer->GetVertexBuffer(), buffer->GetStride(), buffer->GetFVF())) {
        return E_FAIL;
    }
    d3dDevice->SetTransform(D3DTS_WORLD, &world);
    if (FAILED(d3dDevice->BeginScene())) {
        return E_FAIL;
    }
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    for (const dxBufferLuz::Batch& batch : buffer->GetBatches()) {
        SetPolygonStates(batch.flags, batch.texture, 0);
        // Runs after SetPolygonStates, so this colour operation for stage 0 is the one in force at
        // the draw, whatever the polygon states set.
        SetVertexLightStates();
        d3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(batch.firstVertex),
                                 static_cast<UINT>(batch.triangleCount));
    }
    return FAILED(d3dDevice->EndScene()) ? E_FAIL : D3D_OK;
}
