// Vertex buffers of the software Direct3D: a block of bytes in system memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/SoftObject.h"
#include "platform/d3d8/d3d8.h"

namespace softd3d {

// Largest vertex buffer accepted (64 MiB); larger requests are refused.
constexpr UINT kMaxVertexBufferBytes = 64u << 20;

// Its reader (ReaderSlot) is told to finish before the buffer is locked.
class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer8>, public ReaderSlot {
public:
    // Fails with D3DERR_INVALIDCALL for length 0 or above kMaxVertexBufferBytes,
    // E_OUTOFMEMORY when the memory cannot be had. The bytes start as zero.
    static HRESULT Create(UINT length, DWORD fvf, IDirect3DVertexBuffer8** buffer);
    // A buffer whose bytes are the first length of shared, read where they
    // are until the first Lock (see ISharedVertexBuffers); refused as Create
    // refuses, and for null bytes.
    static HRESULT CreateOver(std::shared_ptr<const BYTE[]> shared, UINT length, DWORD fvf,
                              IDirect3DVertexBuffer8** buffer);
    // Lock(0, 0, ...) locks the whole buffer; a size of 0 locks from offset to
    // the end. A range that does not lie inside the buffer is refused. Locks
    // nest: each needs its own Unlock.
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;

    const BYTE* Data() const { return data; }
    UINT Length() const { return length; }
    DWORD Fvf() const { return fvf; }
    // Whether the bytes are still the caller's (no Lock yet).
    bool SharesBytes() const { return shared != nullptr; }

private:
    VertexBuffer(UINT length, DWORD fvf);
    VertexBuffer(std::shared_ptr<const BYTE[]> shared, UINT length, DWORD fvf);
    static bool AcceptedLength(UINT length) { return length != 0 && length <= kMaxVertexBufferBytes; }
    // Gives the buffer a copy of its own of shared bytes.
    void TakeOwnCopy();

    std::vector<BYTE> own;
    std::shared_ptr<const BYTE[]> shared;
    const BYTE* data = nullptr;
    UINT length = 0;
    DWORD fvf;
    UINT lockCount = 0;
};

}  // namespace softd3d
