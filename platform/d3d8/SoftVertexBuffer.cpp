/*
 * Vertex buffers that either own zeroed bytes or read a caller's shared bytes where they lie. The
 * data pointer always points at whichever of the two is current, and Data hands it to readers. The
 * first Lock tells the reader slot's reader to finish, then swaps shared bytes for an owned copy,
 * so later writes never reach the caller's memory. Locks are counted so that they nest.
 */
#include "platform/d3d8/SoftVertexBuffer.h"

#include <new>
#include <utility>

namespace softd3d {

HRESULT VertexBuffer::Create(UINT length, DWORD fvf, IDirect3DVertexBuffer8** buffer) {
    if (buffer == nullptr || !AcceptedLength(length)) {
        return D3DERR_INVALIDCALL;
    }
    try {
        *buffer = new VertexBuffer(length, fvf);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT VertexBuffer::CreateOver(std::shared_ptr<const BYTE[]> shared, UINT length, DWORD fvf,
                                 IDirect3DVertexBuffer8** buffer) {
    if (buffer == nullptr || shared == nullptr || !AcceptedLength(length)) {
        return D3DERR_INVALIDCALL;
    }
    try {
        *buffer = new VertexBuffer(std::move(shared), length, fvf);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// The members are initialised in declaration order, so own is filled before data takes own.data().
VertexBuffer::VertexBuffer(UINT length_, DWORD fvf_) : own(length_, 0), data(own.data()), length(length_), fvf(fvf_) {}

VertexBuffer::VertexBuffer(std::shared_ptr<const BYTE[]> shared_, UINT length_, DWORD fvf_)
    : shared(std::move(shared_)), data(shared.get()), length(length_), fvf(fvf_) {}

void VertexBuffer::TakeOwnCopy() {
    own.assign(data, data + length);
    shared.reset();
    data = own.data();
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** locked, DWORD /*flags*/) {
    if (locked == nullptr || offsetToLock > length) {
        return D3DERR_INVALIDCALL;
    }
    // With length 100, Lock(40, 0) covers 60 bytes, while Lock(100, 0) gives 0 and is refused.
    const UINT size = sizeToLock == 0 ? length - offsetToLock : sizeToLock;
    if (size == 0 || size > length - offsetToLock) {
        return D3DERR_INVALIDCALL;
    }
    StopReader();  // before the bytes are written, or replaced by a copy
    if (shared) {
        try {
            // If the copy throws, shared is still set and data is unchanged, so the buffer keeps
            // reading the caller's bytes.
            TakeOwnCopy();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    *locked = own.data() + offsetToLock;
    // The count only pairs locks with Unlock calls; unlocking does nothing to the bytes.
    ++lockCount;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    if (lockCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    --lockCount;
    return D3D_OK;
}

}  // namespace softd3d
