#include "platform/d3d8/SoftVertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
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
    const UINT size = sizeToLock == 0 ? length - offsetToLock : sizeToLock;
    if (size == 0 || size > length - offsetToLock) {
        return D3DERR_INVALIDCALL;
    }
    StopReader();  // before the bytes are written, or replaced by a copy
    boundsStride = 0;
    if (shared) {
        try {
            TakeOwnCopy();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    *locked = own.data() + offsetToLock;
    ++lockCount;
    return D3D_OK;
}

bool VertexBuffer::PositionBounds(UINT stride, float (&low)[3], float (&high)[3]) const {
    if (lockCount != 0 || stride < 3 * sizeof(float) || length < stride) {
        return false;
    }
    if (boundsStride != stride) {
        boundsStride = stride;
        boundsFinite = true;
        std::fill(std::begin(boundsLow), std::end(boundsLow), std::numeric_limits<float>::infinity());
        std::fill(std::begin(boundsHigh), std::end(boundsHigh), -std::numeric_limits<float>::infinity());
        for (UINT at = 0; at + stride <= length; at += stride) {
            float position[3];
            std::memcpy(position, data + at, sizeof position);
            for (int axis = 0; axis < 3; ++axis) {
                boundsFinite = boundsFinite && std::isfinite(position[axis]);
                boundsLow[axis] = std::min(boundsLow[axis], position[axis]);
                boundsHigh[axis] = std::max(boundsHigh[axis], position[axis]);
            }
        }
    }
    std::copy(std::begin(boundsLow), std::end(boundsLow), low);
    std::copy(std::begin(boundsHigh), std::end(boundsHigh), high);
    return boundsFinite;
}

HRESULT VertexBuffer::Unlock() {
    if (lockCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    --lockCount;
    return D3D_OK;
}

}  // namespace softd3d
