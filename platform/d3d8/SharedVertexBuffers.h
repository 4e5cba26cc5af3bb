// Not part of Direct3D 8: a device that can make a vertex buffer over bytes
// its caller already holds, sharing them instead of copying them in. The
// buffer behaves as one filled by a copy: it keeps the bytes alive, reads
// them where they are, and takes a copy of its own before its first Lock, so
// nothing written through the buffer reaches the caller's bytes. The caller
// in turn must not change the bytes while a buffer shares them.
#pragma once

#include <memory>

#include "platform/d3d8/d3d8.h"

struct ISharedVertexBuffers {
    // As CreateVertexBuffer(length, 0, fvf, D3DPOOL_DEFAULT, ...) followed by
    // a copy of length bytes from bytes; refused likewise.
    virtual HRESULT CreateVertexBufferOver(std::shared_ptr<const BYTE[]> bytes, UINT length, DWORD fvf,
                                           IDirect3DVertexBuffer8** vertexBuffer) = 0;

protected:
    ~ISharedVertexBuffers() = default;
};
