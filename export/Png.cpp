#include "export/Png.h"

#include <png.h>
#include <zlib.h>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports errors through longjmp; the encoder keeps no C++ objects
// alive across the calls that may jump.
bool Encode(const RgbaImage& picture, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // An atlas is mostly repeated edge texels, to the right of and below
    // each area: the Paeth filter turns both into runs of zeros, which
    // run-length deflate packs at little cost (half the bytes of the "up"
    // filter, for about the same time).
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (int row = 0; row < picture.height; ++row) {
        png_write_row(png, picture.pixels.data() + stride * static_cast<std::size_t>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbaImage& picture) {
    std::vector<uint8_t> out;
    out.reserve(picture.pixels.size() / 2 + 1024);
    if (picture.width < 1 || picture.height < 1 || !Encode(picture, out)) {
        throw ExportError("cannot encode a PNG picture");
    }
    return out;
}
