// Not part of Direct3D 8: a texture whose top level can read texels its
// caller already holds, sharing them instead of holding a copy. The texture
// behaves as one filled by a copy: it keeps the bytes alive, reads them
// where they are, and takes a copy of its own before level 0 is first
// locked again, so nothing written through the texture reaches the caller's
// bytes. The caller in turn must not change the bytes while a texture
// shares them.
#pragma once

#include <memory>

#include "platform/d3d8/d3d8.h"

struct ISharedTexels {
    // Level 0 from here on reads width x height 32-bit texels, rows packed,
    // at bytes (4-byte aligned), and the texture lets go of its own level 0.
    // D3DERR_INVALIDCALL, changing nothing, for a texture whose format is
    // not 32-bit, null or misaligned bytes, or a level 0 locked now.
    virtual HRESULT ShareTopLevel(std::shared_ptr<const BYTE[]> bytes) = 0;

protected:
    ~ISharedTexels() = default;
};
