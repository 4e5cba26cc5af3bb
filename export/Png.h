// RGBA pictures and their PNG encoding, in memory. A picture is a plain
// value; encoding keeps no state and may run on several threads at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "export/ExportError.h"

// Red, green, blue, alpha bytes per pixel, rows from the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The picture as PNG bytes (8-bit RGBA). Favours speed over size: a level
// exports thousands of them. Throws ExportError if libpng fails.
std::vector<uint8_t> EncodePng(const RgbaImage& picture);
