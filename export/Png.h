// PNG encoding of RGBA pictures, in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "export/ExportMesh.h"

// The picture as PNG bytes (8-bit RGBA). Favours speed over size: a level
// exports thousands of them. Throws ExportError if libpng fails.
std::vector<uint8_t> EncodePng(const RgbaImage& picture);
