// The rasteriser's work, compiled once for every x86-64 processor and once
// more for those with AVX2 (TR4_RASTER_KERNEL names the namespace of each
// build). Both builds do the same single-precision and double-precision
// operations in the same order, without fused multiply-adds, so they draw
// the same pixels; the wider one is faster.
#include "platform/d3d8/RasterKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#ifdef __AVX2__
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "platform/d3d8/BandWorkers.h"

#ifndef TR4_RASTER_KERNEL
#define TR4_RASTER_KERNEL baseline
#endif

namespace softd3d::TR4_RASTER_KERNEL {
namespace {

// Triangles are clipped to the near and far planes and to a guard band this
// many times wider than the view; inside the band the viewport maps to
// coordinates that fit the fixed-point edge functions comfortably.
constexpr float kGuardBand = 8.0f;
// w stays above this after clipping, so the perspective division is safe.
constexpr float kMinW = 1e-6f;
// Corners snap to 1/256 of a pixel, and the attribute planes go through
// the snapped corners: a coarser grid moves a far, minified texture by whole
// texels from where other rasterisers sample it.
constexpr int kSubpixelBits = 8;
constexpr int kSubpixels = 1 << kSubpixelBits;
constexpr int64_t kHalfPixel = kSubpixels / 2;
// Texture coordinates spanning more repeats than this within one triangle are
// not sampled (the triangle takes texel 0, 0).
constexpr float kMaxTextureRepeats = 65536.0f;

// ---------------------------------------------------------------- clipping

// Plane distances and crossing points are worked out in double precision:
// a corner far outside the view would otherwise move the crossing by whole
// pixels.
using PlaneDistance = double (*)(const ClipVertex&);

// Signed distances to the clip planes, inside where >= 0.
constexpr double kGuard = kGuardBand;
constexpr std::array<PlaneDistance, 7> kClipPlanes = {
    [](const ClipVertex& p) { return double{p.z}; },                       // near
    [](const ClipVertex& p) { return double{p.w} - p.z; },                 // far
    [](const ClipVertex& p) { return double{p.w} - kMinW; },               // in front of the eye
    [](const ClipVertex& p) { return p.x + kGuard * p.w; },                // guard band left
    [](const ClipVertex& p) { return kGuard * p.w - p.x; },                // guard band right
    [](const ClipVertex& p) { return p.y + kGuard * p.w; },                // guard band bottom
    [](const ClipVertex& p) { return kGuard * p.w - p.y; },                // guard band top
};

// Bit i set when p is outside clip plane i (the order of kClipPlanes).
[[gnu::always_inline]] inline unsigned ClipOutcode(const ClipVertex& p) {
    const float band = kGuardBand * p.w;
    return unsigned{p.z < 0.0f} | unsigned{p.z > p.w} << 1 | unsigned{p.w < kMinW} << 2 |
           unsigned{p.x < -band} << 3 | unsigned{p.x > band} << 4 | unsigned{p.y < -band} << 5 |
           unsigned{p.y > band} << 6;
}

// Which sides of the view volume itself p is outside of.
[[gnu::always_inline]] inline unsigned ViewOutcode(const ClipVertex& p) {
    return unsigned{p.z < 0.0f} | unsigned{p.z > p.w} << 1 | unsigned{p.x < -p.w} << 2 | unsigned{p.x > p.w} << 3 |
           unsigned{p.y < -p.w} << 4 | unsigned{p.y > p.w} << 5;
}

// x - x is 0 for every finite x and NaN for infinities and NaN.
bool IsFinite(const ClipVertex& p) {
    return (p.x - p.x) + (p.y - p.y) + (p.z - p.z) + (p.w - p.w) + (p.u - p.u) + (p.v - p.v) == 0.0f;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
    auto mix = [t](double p, double q) { return static_cast<float>(p + (q - p) * t); };
    return {mix(a.x, b.x),         mix(a.y, b.y),     mix(a.z, b.z),        mix(a.w, b.w), mix(a.u, b.u),
            mix(a.v, b.v),         mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// A convex polygon whose corners remember whether the edge to the next corner
// is an edge of the original triangle (wireframe draws only those).
// Each plane adds at most one corner to a convex polygon; the room beyond
// that only matters when rounding bends an edge, and such corners are dropped.
constexpr int kMaxCorners = 2 * (3 + static_cast<int>(kClipPlanes.size()));

struct Polygon {
    std::array<ClipVertex, kMaxCorners> corners;
    std::array<bool, kMaxCorners> originalEdge;
    int count = 0;

    void Add(const ClipVertex& p, bool edgeIsOriginal) {
        if (count == kMaxCorners) {
            return;
        }
        corners[count] = p;
        originalEdge[count] = edgeIsOriginal;
        ++count;
    }
};

// The corners of a polygon to draw, where they are: a clipped polygon's, or
// the three corners of a triangle that needed no clipping.
struct CornerList {
    std::array<const ClipVertex*, kMaxCorners> at;
    std::array<bool, kMaxCorners> originalEdge;
    int count = 0;
};

// Keeps the part of the polygon on the inside of one plane. The crossing
// point is always computed from the inside corner, so two triangles sharing
// an edge get the same point.
Polygon ClipToPlane(const Polygon& in, PlaneDistance distance) {
    Polygon out;
    for (int i = 0; i < in.count; ++i) {
        const ClipVertex& current = in.corners[i];
        const ClipVertex& next = in.corners[(i + 1) % in.count];
        const double dCurrent = distance(current);
        const double dNext = distance(next);
        const bool currentInside = dCurrent >= 0.0;
        const bool nextInside = dNext >= 0.0;
        const bool original = in.originalEdge[i];
        if (currentInside) {
            out.Add(current, original);
            if (!nextInside) {
                out.Add(Lerp(current, next, dCurrent / (dCurrent - dNext)), false);
            }
        } else if (nextInside) {
            out.Add(Lerp(next, current, dNext / (dNext - dCurrent)), original);
        }
    }
    return out;
}

// ------------------------------------------------------------ screen space

struct ScreenVertex {
    int64_t fx, fy;  // position in 1/kSubpixels of a pixel
    float x, y;      // the same position in pixels
    float z;         // depth, 0 near to 1 far
    float iw;        // 1 / w
    float uw, vw;    // texture coordinates in texels, divided by w
    float redW, greenW, blueW;  // diffuse colour, divided by w
};

struct Viewport {
    float halfWidth, halfHeight;
};

// std::floor of a value well within int64_t, without a library call.
int64_t FloorToInteger(float value) {
    const auto truncated = static_cast<int64_t>(value);
    return truncated - (static_cast<float>(truncated) > value ? 1 : 0);
}

// std::floor without a library call, sign of zero included: from 2^23 up
// every float is a whole number already.
float Floor(float value) {
    if (!(std::fabs(value) < 8388608.0f)) {
        return value;
    }
    const auto truncated = static_cast<float>(static_cast<int32_t>(value));
    if (truncated == value) {
        return value;
    }
    return truncated > value ? truncated - 1.0f : truncated;
}

// Whole repeats taken off the texture coordinates of a polygon so that they
// start near zero (the texel lookup then never sees a negative coordinate);
// a coordinate whose range is absurd becomes 0 (texel 0, 0).
struct TextureShift {
    float u = 0.0f, v = 0.0f;
    bool uSane = true, vSane = true;

    float U(float value) const { return uSane ? value - u : 0.0f; }
    float V(float value) const { return vSane ? value - v : 0.0f; }
};

[[gnu::always_inline]] inline TextureShift ShiftFor(const CornerList& corners) {
    TextureShift shift;
    auto find = [&](float ClipVertex::*coordinate, float& whole, bool& sane) {
        float low = corners.at[0]->*coordinate;
        float high = low;
        for (int i = 1; i < corners.count; ++i) {
            low = std::min(low, corners.at[i]->*coordinate);
            high = std::max(high, corners.at[i]->*coordinate);
        }
        sane = high - low <= kMaxTextureRepeats;
        whole = Floor(low);
    };
    find(&ClipVertex::u, shift.u, shift.uSane);
    find(&ClipVertex::v, shift.v, shift.vSane);
    return shift;
}

// A position in 1/kSubpixels of a pixel, in pixels.
[[gnu::always_inline]] inline float InPixels(int64_t subpixels) { return static_cast<float>(subpixels) / kSubpixels; }

// Where p lies on screen, in 1/kSubpixels of a pixel (iw is 1 / p.w).
[[gnu::always_inline]] inline void SubpixelPosition(const ClipVertex& p, float iw, const Viewport& viewport, int64_t& fx,
                                                   int64_t& fy) {
    const float x = (p.x * iw + 1.0f) * viewport.halfWidth;
    const float y = (1.0f - p.y * iw) * viewport.halfHeight;
    fx = FloorToInteger(x * kSubpixels + 0.5f);
    fy = FloorToInteger(y * kSubpixels + 0.5f);
}

// Where p lands on screen: the position fields of its screen vertex. The
// fields are written one by one: a vertex built whole and copied would be
// stored in parts and read back at once, which stalls.
[[gnu::always_inline]] inline void PlaceOnScreen(const ClipVertex& p, const Viewport& viewport, ScreenVertex& screen) {
    const float iw = 1.0f / p.w;
    int64_t fx, fy;
    SubpixelPosition(p, iw, viewport, fx, fy);
    screen.fx = fx;
    screen.fy = fy;
    screen.x = InPixels(fx);
    screen.y = InPixels(fy);
    screen.iw = iw;
}

// The other fields of p's screen vertex, once it is placed. The diffuse
// colour is carried only for lit drawing (0 otherwise).
[[gnu::always_inline]] inline void ShadeOnScreen(const ClipVertex& p, const TextureView& texture,
                                                const TextureShift& shift, bool lit, ScreenVertex& screen) {
    const float uScale = static_cast<float>(texture.width);
    const float vScale = static_cast<float>(texture.height);
    const float iw = screen.iw;
    screen.z = p.z * iw;
    screen.uw = shift.U(p.u) * uScale * iw;
    screen.vw = shift.V(p.v) * vScale * iw;
    screen.redW = lit ? p.red * iw : 0.0f;
    screen.greenW = lit ? p.green * iw : 0.0f;
    screen.blueW = lit ? p.blue * iw : 0.0f;
}

// Twice the signed area in subpixel units; positive for clockwise on screen.
int64_t DoubleArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (b.fx - a.fx) * (c.fy - a.fy) - (c.fx - a.fx) * (b.fy - a.fy);
}

// ---------------------------------------------------------------- shading

enum class Sampling { White, WrapPowerOfTwo, Wrap };

// Pixels side by side, four or with AVX2 eight: the span filler works out
// their depths, texels and colours together. Every lane does the same
// single-precision operations as one pixel on its own, so the results are
// identical whatever the number of lanes.
#ifdef __AVX2__
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif
using Floats = float __attribute__((vector_size(4 * kLanes)));
using Ints = int32_t __attribute__((vector_size(4 * kLanes)));
#ifdef __AVX2__
constexpr Ints kLaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr Floats kLaneOffsets = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
#else
constexpr Ints kLaneNumbers = {0, 1, 2, 3};
constexpr Floats kLaneOffsets = {0.0f, 1.0f, 2.0f, 3.0f};
#endif
constexpr int kAllLanes = (1 << kLanes) - 1;

// The lanes of a comparison's result that are true (all bits set), as bits
// 0 up.
[[gnu::always_inline]] inline int TrueLanes(Ints comparison) {
#ifdef __AVX2__
    return _mm256_movemask_ps(reinterpret_cast<__m256>(comparison));
#elif defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(comparison));
#else
    int lanes = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes |= comparison[lane] & (1 << lane);
    }
    return lanes;
#endif
}

int ToInts(float value) { return static_cast<int>(value); }
Ints ToInts(Floats value) { return __builtin_convertvector(value, Ints); }

// value limited to [low, high]; NaN becomes low.
float Limit(float value, float low, float high) {
    value = value > low ? value : low;
    return value < high ? value : high;
}

// The same for each lane. SSE's and AVX's max and min are exactly the two
// selections above (the second operand wins on NaN and on equality).
[[gnu::always_inline]] inline Floats Limit(Floats value, float low, float high) {
#ifdef __AVX2__
    return _mm256_min_ps(_mm256_max_ps(value, _mm256_set1_ps(low)), _mm256_set1_ps(high));
#elif defined(__SSE2__)
    return _mm_min_ps(_mm_max_ps(value, _mm_set1_ps(low)), _mm_set1_ps(high));
#else
    value = value > low ? value : low;
    return value < high ? value : high;
#endif
}

// Attribute values at one pixel (Number = float) or at kLanes pixels. The
// diffuse channels count only where the pixel is lit.
template <class Number>
struct Attributes {
    Number z, iw, uw, vw;
    Number redW, greenW, blueW;
};
using PixelAttributes = Attributes<float>;

// The 16-bit depth buffer value of depth z.
template <class Number>
[[gnu::always_inline]] inline auto QuantiseDepth(Number z) {
    return ToInts(Limit(z * 65535.0f + 0.5f, 0.0f, 65535.0f));
}

// Index of the texel under the perspective-correct texture coordinates (the
// polygon's coordinates were moved to start near zero).
template <Sampling kSampling, class Number>
[[gnu::always_inline]] inline auto TexelIndex(const Attributes<Number>& a, const TextureView& texture) {
    const Number w = 1.0f / a.iw;
    using Integer = decltype(ToInts(w));
    const Integer u = ToInts(Limit(a.uw * w, 0.0f, 16777216.0f));
    const Integer v = ToInts(Limit(a.vw * w, 0.0f, 16777216.0f));
    if constexpr (kSampling == Sampling::WrapPowerOfTwo) {
        // row * width + column, as a shift and an or
        const int widthShift = __builtin_ctz(static_cast<unsigned>(texture.width));
        return ((v & (texture.height - 1)) << widthShift) | (u & (texture.width - 1));
    } else {
        return (v % texture.height) * texture.width + u % texture.width;
    }
}

float ToFloats(int value) { return static_cast<float>(value); }
Floats ToFloats(Ints value) { return __builtin_convertvector(value, Floats); }

// Lit pixels: each channel of the texel times the perspective-correct
// diffuse colour (kept in 0..255) times scale (1 / 255 or 2 / 255), rounded
// to the nearest and clamped to 255; opaque. With whole-numbered colours no
// exact product ends in a half, so float rounding cannot tip the result.
template <class Number, class Integer>
[[gnu::always_inline]] inline Integer LitColours(const Attributes<Number>& a, Integer texels, float scale) {
    const Number w = 1.0f / a.iw;
    auto channel = [&](Number valueW, int at) {
        const Number diffuse = Limit(valueW * w, 0.0f, 255.0f);
        const Number texel = ToFloats((texels >> at) & 0xFF);
        return ToInts(Limit(texel * diffuse * scale + 0.5f, 0.0f, 255.0f)) << at;
    };
    return channel(a.redW, 16) | channel(a.greenW, 8) | channel(a.blueW, 0) | static_cast<int>(0xFF000000u);
}

// Whether an alpha passes the alpha test's comparison (a D3DCMPFUNC).
bool AlphaPasses(uint32_t function, uint32_t alpha, uint32_t reference) {
    switch (function) {
    case 1:  // never
        return false;
    case 2:  // less
        return alpha < reference;
    case 3:  // equal
        return alpha == reference;
    case 4:  // less or equal
        return alpha <= reference;
    case 5:  // greater
        return alpha > reference;
    case 6:  // not equal
        return alpha != reference;
    case 7:  // greater or equal
        return alpha >= reference;
    default:  // always
        return true;
    }
}

// What every pixel of one polygon shares.
struct Paint {
    TextureView texture;
    AlphaTest alphaTest;
    float lightScale = 0.0f;  // lit pixels: 1 / 255 for t x d, 2 / 255 for 2 x t x d
};

// kAlphaTest: the texel's alpha is tested; a pixel that fails writes
// neither colour nor depth. kLit: the texel is modulated by the diffuse
// colour.
template <bool kDepth, Sampling kSampling, bool kAlphaTest, bool kLit>
struct Shader {
    // One pixel from its attributes.
    static void Shade(uint32_t& colour, uint16_t* depth, const PixelAttributes& a, const Paint& paint) {
        int quantised = 0;
        int texel = 0;
        if constexpr (kDepth) {
            quantised = QuantiseDepth(a.z);
        }
        if constexpr (kSampling != Sampling::White) {
            texel = TexelIndex<kSampling>(a, paint.texture);
        }
        if constexpr (kLit) {
            const auto texelValue = static_cast<int>(Texel(texel, paint));
            WriteLit(colour, depth, quantised, static_cast<uint32_t>(LitColours(a, texelValue, paint.lightScale)),
                     static_cast<uint32_t>(texelValue) >> 24, paint);
        } else {
            Write(colour, depth, quantised, texel, paint);
        }
    }

    // The pixels of one row of width pixels from left to right inclusive,
    // kLanes at a time.
    static void ShadeSpan(uint32_t* colour, uint16_t* depth, int64_t width, int64_t left, int64_t right,
                          const PixelAttributes& start, const PixelAttributes& step, const Paint& paint) {
        for (int64_t x = left; x <= right; x += kLanes) {
            const Floats i = kLaneOffsets + static_cast<float>(x - left);
            const Attributes<Floats> at{start.z + step.z * i,           start.iw + step.iw * i,
                                        start.uw + step.uw * i,         start.vw + step.vw * i,
                                        start.redW + step.redW * i,     start.greenW + step.greenW * i,
                                        start.blueW + step.blueW * i};
            Ints quantised{};
            Ints texels{};
            const int lanes = static_cast<int>(std::min<int64_t>(kLanes, right - x + 1));
            GroupDepth group;
            if constexpr (kDepth) {
                quantised = QuantiseDepth(at.z);
                // Lit pixels are worked out a group at a time before their
                // depth test: skip a group that is all hidden, and write
                // one that is all shown at once.
                if constexpr (kLit) {
                    group = TestDepths(depth + x, quantised, lanes, x + kLanes <= width);
                    if (group.allHidden) {
                        continue;
                    }
                }
            }
            if constexpr (kSampling != Sampling::White) {
                texels = TexelIndex<kSampling>(at, paint.texture);
            }
            if constexpr (kLit) {
                // Every lane's texel index lies in the texture, so all the
                // lanes are read and lit together. Lanes past the span's end
                // read the first lane's texel: theirs may lie far off in the
                // texture, and most spans are short.
                if (lanes < kLanes) {
                    texels = kLaneNumbers < lanes ? texels : Ints{} + texels[0];
                }
                Ints values;
                for (int lane = 0; lane < kLanes; ++lane) {
                    values[lane] = static_cast<int>(Texel(texels[lane], paint));
                }
                const Ints lit = LitColours(at, values, paint.lightScale);
                if constexpr (kDepth && !kAlphaTest) {
                    if (group.allShown) {
                        WriteShownGroup(colour + x, depth + x, quantised, lit);
                        continue;
                    }
                }
                for (int lane = 0; lane < lanes; ++lane) {
                    WriteLit(colour[x + lane], kDepth ? depth + x + lane : nullptr, quantised[lane],
                             static_cast<uint32_t>(lit[lane]), static_cast<uint32_t>(values[lane]) >> 24, paint);
                }
            } else {
                for (int lane = 0; lane < lanes; ++lane) {
                    Write(colour[x + lane], kDepth ? depth + x + lane : nullptr, quantised[lane], texels[lane], paint);
                }
            }
        }
    }

    // A group's depth test, before its pixels are worked out: whether each
    // of its first lanes pixels fails it, or whether all kLanes pass it.
    struct GroupDepth {
        bool allHidden = false;
        bool allShown = false;
    };
    using Depths = uint16_t __attribute__((vector_size(2 * kLanes)));

    // When the row has kLanes pixels from depth on (whole), their depths are
    // compared at once, the lanes past the span counting as hidden: only
    // the thread drawing the row writes its depths, so reading past the
    // span is safe. Otherwise they are compared one by one (and none is
    // taken as all shown).
    [[gnu::always_inline]] static GroupDepth TestDepths(const uint16_t* depth, Ints quantised, int lanes, bool whole) {
        if (whole) {
            Depths stored;
            std::memcpy(&stored, depth, sizeof stored);
            const int hidden = TrueLanes((quantised > __builtin_convertvector(stored, Ints)) | (kLaneNumbers >= lanes));
            return {hidden == kAllLanes, hidden == 0};
        }
        bool hidden = true;
        for (int lane = 0; lane < lanes; ++lane) {
            hidden = hidden && quantised[lane] > depth[lane];
        }
        return {hidden, false};
    }

    // A group's pixels that all pass the depth test, with no alpha test: each
    // takes its colour and depth, as WriteLit would give them one by one.
    [[gnu::always_inline]] static void WriteShownGroup(uint32_t* colour, uint16_t* depth, Ints quantised, Ints lit) {
        const Depths written = __builtin_convertvector(quantised, Depths);
        std::memcpy(colour, &lit, sizeof lit);
        std::memcpy(depth, &written, sizeof written);
    }

    static uint32_t Texel(int index, const Paint& paint) {
        return kSampling == Sampling::White ? 0xFFFFFFFFu : paint.texture.texels[index];
    }

    // Depth test (less or equal), then the texel and the alpha test, then
    // the writes; the texture is read only for pixels that pass the depth
    // test.
    static void Write(uint32_t& colour, uint16_t* depth, int quantised, int texelIndex, const Paint& paint) {
        if (!DepthPasses(depth, quantised)) {
            return;
        }
        const uint32_t texel = Texel(texelIndex, paint);
        if (AlphaTested(depth, quantised, texel >> 24, paint)) {
            colour = texel | 0xFF000000u;
        }
    }

    // The same for a pixel whose lit colour and texel alpha are known.
    static void WriteLit(uint32_t& colour, uint16_t* depth, int quantised, uint32_t lit, uint32_t alpha,
                         const Paint& paint) {
        if (DepthPasses(depth, quantised) && AlphaTested(depth, quantised, alpha, paint)) {
            colour = lit;
        }
    }

    // The depth test; without an alpha test a passing pixel writes its depth
    // at once.
    [[gnu::always_inline]] static bool DepthPasses(uint16_t* depth, int quantised) {
        if constexpr (kDepth) {
            if (quantised > *depth) {
                return false;
            }
            if constexpr (!kAlphaTest) {
                *depth = static_cast<uint16_t>(quantised);
            }
        }
        return true;
    }

    // The alpha test; a passing pixel writes its depth now.
    [[gnu::always_inline]] static bool AlphaTested(uint16_t* depth, int quantised, uint32_t alpha, const Paint& paint) {
        if constexpr (kAlphaTest) {
            if (!AlphaPasses(paint.alphaTest.function, alpha, paint.alphaTest.reference)) {
                return false;
            }
            if constexpr (kDepth) {
                *depth = static_cast<uint16_t>(quantised);
            }
        }
        return true;
    }
};

// -------------------------------------------------------------- filling

// An edge function over pixel centres, written so that a pixel is inside when
// value(px) = atRowStart + perPixel * px >= 0 (the top-left rule is folded
// into atRowStart).
struct EdgeFunction {
    int64_t perPixel;
    int64_t perRow;
    int64_t atRowStart;
};

[[gnu::always_inline]] inline EdgeFunction MakeEdge(const ScreenVertex& from, const ScreenVertex& to, int64_t firstRow) {
    const int64_t a = from.fy - to.fy;
    const int64_t b = to.fx - from.fx;
    const int64_t c = -(a * from.fx + b * from.fy);
    const bool topLeft = a > 0 || (a == 0 && b > 0);
    const int64_t sampleY = firstRow * kSubpixels + kHalfPixel;
    return {a * kSubpixels, b * kSubpixels, a * kHalfPixel + b * sampleY + c - (topLeft ? 0 : 1)};
}

// a / b rounded down, for b > 0.
int64_t FloorDivide(int64_t a, int64_t b) {
    const int64_t quotient = a / b;
    return quotient - (a % b != 0 && a < 0 ? 1 : 0);
}

// Where one sloped edge cuts each row, exactly and without a division per
// row. Mirrored so that the inside lies to the right, the edge's value at
// pixel x of the current row is value + slope * x with slope > 0, and its
// first inside pixel is the smallest x with a value >= 0. The walker keeps
// that pixel and the value there (0 <= remainder < slope); moving down a row
// adds perRow to every value, which moves the pixel by a whole number of
// steps worked out once per triangle, plus one when the remainders carry.
// The steps are branch-free: which way a row's step goes is data.
class EdgeWalker {
public:
    // An edge that limits no row.
    EdgeWalker() = default;

    explicit EdgeWalker(const EdgeFunction& edge)
        : mirrored(edge.perPixel < 0), slope(mirrored ? -edge.perPixel : edge.perPixel) {
        first = -FloorDivide(edge.atRowStart, slope);
        remainder = edge.atRowStart + slope * first;
        const int64_t rowSteps = FloorDivide(edge.perRow, slope);
        firstPerRow = -rowSteps;
        remainderPerRow = edge.perRow - rowSteps * slope;
    }

    // Narrows [left, right] to the pixels of the current row inside the edge.
    void Narrow(int64_t& left, int64_t& right) const {
        const int64_t x = mirrored ? -first : first;
        left = std::max(left, mirrored ? left : x);
        right = std::min(right, mirrored ? x : right);
    }

    void NextRow() {
        first += firstPerRow;
        remainder += remainderPerRow;
        const bool carry = remainder >= slope;
        remainder -= carry ? slope : 0;
        first -= carry ? 1 : 0;
    }

private:
    bool mirrored = false;  // the inside lies to the left: x is negated
    int64_t slope = 1;      // the value's growth per pixel
    int64_t first = std::numeric_limits<int32_t>::min();  // first inside pixel (negated x when mirrored)
    int64_t remainder = 0;
    int64_t firstPerRow = 0;
    int64_t remainderPerRow = 0;
};

// Rows first to last narrowed to those inside a horizontal edge, whose
// function (made for row first) has the same value all along a row.
void NarrowRows(const EdgeFunction& edge, int64_t& first, int64_t& last) {
    const int64_t start = first;
    if (edge.perRow > 0) {  // inside from some row down
        first = std::max(first, start - FloorDivide(edge.atRowStart, edge.perRow));
    } else {  // inside down to some row
        last = std::min(last, start + FloorDivide(edge.atRowStart, -edge.perRow));
    }
}

// Plane equations of four attributes over the screen, side by side in
// double precision: the value at (x, y) in pixels is origin + dx * x + dy * y.
using Doubles = double __attribute__((vector_size(32)));
using Quad = float __attribute__((vector_size(16)));

struct AttributePlanes {
    Doubles origin, dx, dy;

    // The four values at (x, y), rounded to float.
    Quad At(double x, double y) const { return __builtin_convertvector(origin + dx * x + dy * y, Quad); }
    Quad PerPixel() const { return __builtin_convertvector(dx, Quad); }
};

// The planes of the attributes of PixelAttributes: the first four, and the
// diffuse channels (with an unused fourth lane).
struct TrianglePlanes {
    AttributePlanes surface;
    AttributePlanes diffuse;

    // Attributes at (x, y); the diffuse ones only when kLit.
    template <bool kLit>
    PixelAttributes At(double x, double y) const {
        return Combined<kLit>(surface.At(x, y), kLit ? diffuse.At(x, y) : Quad{});
    }
    template <bool kLit>
    PixelAttributes PerPixel() const {
        return Combined<kLit>(surface.PerPixel(), kLit ? diffuse.PerPixel() : Quad{});
    }

private:
    template <bool kLit>
    static PixelAttributes Combined(Quad s, Quad d) {
        return {s[0], s[1], s[2], s[3], d[0], d[1], d[2]};
    }
};

// A triangle's corners, in order.
using TriangleCorners = std::array<const ScreenVertex*, 3>;

// The plane through the four attributes kFields of the triangle's corners.
// (Vectors of this size stay out of parameters and results: their passing
// depends on whether AVX is enabled.)
using Field = float ScreenVertex::*;
template <Field... kFields>
void MakePlanes(const TriangleCorners& v, double inverseArea, AttributePlanes& planes) {
    static_assert(sizeof...(kFields) == 4);
    const double x0 = v[0]->x, y0 = v[0]->y;
    const double x1 = v[1]->x - x0, y1 = v[1]->y - y0;
    const double x2 = v[2]->x - x0, y2 = v[2]->y - y0;
    const Doubles f0 = {v[0]->*kFields...};
    const Doubles f1 = Doubles{v[1]->*kFields...} - f0;
    const Doubles f2 = Doubles{v[2]->*kFields...} - f0;
    planes.dx = (f1 * y2 - f2 * y1) * inverseArea;
    planes.dy = (f2 * x1 - f1 * x2) * inverseArea;
    planes.origin = f0 - planes.dx * x0 - planes.dy * y0;
}

template <bool kLit>
void MakeTrianglePlanes(const TriangleCorners& v, double inverseArea, TrianglePlanes& planes) {
    MakePlanes<&ScreenVertex::z, &ScreenVertex::iw, &ScreenVertex::uw, &ScreenVertex::vw>(v, inverseArea,
                                                                                         planes.surface);
    if constexpr (kLit) {
        MakePlanes<&ScreenVertex::redW, &ScreenVertex::greenW, &ScreenVertex::blueW, &ScreenVertex::blueW>(
            v, inverseArea, planes.diffuse);
    }
}

// A triangle set up for filling: the rows whose pixel centres it covers,
// its sloped edges at its first row, and its attribute planes. Made from
// the same corners it is the same piece whatever rows it is then filled
// into, so the pixels of a row do not depend on the run of rows drawn (the
// edges are exact integers, the planes fixed).
struct FillPiece {
    int64_t firstRow = 0;
    int64_t lastRow = -1;
    std::array<EdgeFunction, 3> edges;
    std::array<bool, 3> sloped;
    TrianglePlanes planes;
};

// The rows of a target of height rows whose pixel centres lie between the
// heights lowY and highY (in subpixels); none when first > last.
[[gnu::always_inline]] inline void RowsWithin(int64_t lowY, int64_t highY, int height, int64_t& first, int64_t& last) {
    first = std::max<int64_t>(0, (lowY - kHalfPixel + kSubpixels - 1) >> kSubpixelBits);
    last = std::min<int64_t>(height - 1, (highY - kHalfPixel) >> kSubpixelBits);
}

// Sets up a triangle whose corners are clockwise on screen (positive area);
// false when no pixel centre of the target's rows lies inside it.
template <bool kLit>
[[gnu::always_inline]] inline bool SetUpFill(const TriangleCorners& v, int height, FillPiece& piece) {
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    RowsWithin(std::min({v[0]->fy, v[1]->fy, v[2]->fy}), std::max({v[0]->fy, v[1]->fy, v[2]->fy}), height, firstRow,
               lastRow);
    if (firstRow > lastRow) {
        return false;
    }
    const std::array<std::array<const ScreenVertex*, 2>, 3> ends = {
        {{v[0], v[1]}, {v[1], v[2]}, {v[2], v[0]}}};
    for (const auto& [from, to] : ends) {
        if (from->fy == to->fy) {
            NarrowRows(MakeEdge(*from, *to, firstRow), firstRow, lastRow);
        }
    }
    if (firstRow > lastRow) {
        return false;
    }
    piece.firstRow = firstRow;
    piece.lastRow = lastRow;
    for (size_t i = 0; i < ends.size(); ++i) {
        piece.sloped[i] = ends[i][0]->fy != ends[i][1]->fy;
        if (piece.sloped[i]) {
            piece.edges[i] = MakeEdge(*ends[i][0], *ends[i][1], firstRow);
        }
    }
    const double inverseArea = static_cast<double>(kSubpixels * kSubpixels) / static_cast<double>(DoubleArea(*v[0], *v[1], *v[2]));
    MakeTrianglePlanes<kLit>(v, inverseArea, piece.planes);
    return true;
}

// Fills the rows of the piece from rowBegin up to rowEnd.
template <bool kDepth, Sampling kSampling, bool kAlphaTest, bool kLit>
[[gnu::always_inline]] inline void FillRows(const FrameTarget& target, const Paint& paint, const FillPiece& piece,
                                            int64_t rowBegin, int64_t rowEnd) {
    const int64_t firstRow = std::max(piece.firstRow, rowBegin);
    const int64_t lastRow = std::min(piece.lastRow, rowEnd - 1);
    if (firstRow > lastRow) {
        return;
    }
    std::array<EdgeWalker, 3> edges;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (piece.sloped[i]) {
            EdgeFunction edge = piece.edges[i];
            edge.atRowStart += edge.perRow * (firstRow - piece.firstRow);
            edges[i] = EdgeWalker(edge);
        }
    }
    const PixelAttributes step = piece.planes.PerPixel<kLit>();
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int64_t left = 0;
        int64_t right = target.width - 1;
        for (EdgeWalker& edge : edges) {
            edge.Narrow(left, right);
            edge.NextRow();
        }
        if (left > right) {
            continue;
        }
        const double cx = static_cast<double>(left) + 0.5;
        const double cy = static_cast<double>(row) + 0.5;
        const PixelAttributes start = piece.planes.At<kLit>(cx, cy);
        uint32_t* colour = target.colour + row * target.pitch;
        uint16_t* depth = kDepth ? target.depth + row * target.pitch : nullptr;
        Shader<kDepth, kSampling, kAlphaTest, kLit>::ShadeSpan(colour, depth, target.width, left, right, start, step,
                                                               paint);
    }
}

// Sets up a triangle and fills its rows from rowBegin up to rowEnd in one
// go, the piece never leaving the function: every row on one thread, or a
// band's rows on several (a triangle across two bands is set up in each).
template <bool kDepth, Sampling kSampling, bool kAlphaTest, bool kLit>
void FillTriangle(const FrameTarget& target, const Paint& paint, const TriangleCorners& v, int64_t rowBegin,
                  int64_t rowEnd) {
    FillPiece piece;
    if (SetUpFill<kLit>(v, target.height, piece)) {
        FillRows<kDepth, kSampling, kAlphaTest, kLit>(target, paint, piece, rowBegin, rowEnd);
    }
}

// An edge of a wireframe polygon, set up: its ends on screen and the rows
// it may touch.
struct EdgePiece {
    ScreenVertex a, b;
    int64_t firstRow, lastRow;
};

// Draws the line from a to b, one pixel per step along its longer axis, in
// the rows from rowBegin up to rowEnd; the pixel at b itself is left to the
// next edge.
template <bool kDepth, Sampling kSampling, bool kAlphaTest, bool kLit>
void DrawEdge(const FrameTarget& target, const Paint& paint, const EdgePiece& piece, int64_t rowBegin,
              int64_t rowEnd) {
    ScreenVertex a = piece.a;
    ScreenVertex b = piece.b;
    const bool alongX = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    const float major0 = alongX ? a.x : a.y;
    const float major1 = alongX ? b.x : b.y;
    if (major0 == major1) {
        return;
    }
    if (major1 < major0) {
        std::swap(a, b);
    }
    const float from = alongX ? a.x : a.y;
    const float to = alongX ? b.x : b.y;
    const float minorFrom = alongX ? a.y : a.x;
    const float minorTo = alongX ? b.y : b.x;
    // Steps and the minor coordinate stay within these (the rows being
    // those asked for).
    const int64_t majorBegin = alongX ? 0 : std::max<int64_t>(0, rowBegin);
    const int64_t majorEnd = alongX ? target.width : std::min<int64_t>(target.height, rowEnd);
    const int64_t minorBegin = alongX ? std::max<int64_t>(0, rowBegin) : 0;
    const int64_t minorEnd = alongX ? std::min<int64_t>(target.height, rowEnd) : target.width;
    const int first = static_cast<int>(std::max<int64_t>(majorBegin, static_cast<int>(std::ceil(from - 0.5f))));
    const int last = static_cast<int>(std::min<int64_t>(majorEnd - 1, static_cast<int>(std::ceil(to - 0.5f)) - 1));
    const float length = to - from;
    for (int step = first; step <= last; ++step) {
        const float t = (static_cast<float>(step) + 0.5f - from) / length;
        const int minor = static_cast<int>(std::floor(minorFrom + (minorTo - minorFrom) * t));
        if (minor < minorBegin || minor >= minorEnd) {
            continue;
        }
        const int x = alongX ? step : minor;
        const int y = alongX ? minor : step;
        const size_t index = static_cast<size_t>(y) * static_cast<size_t>(target.pitch) + static_cast<size_t>(x);
        auto mix = [t](float p, float q) { return p + (q - p) * t; };
        const PixelAttributes at{mix(a.z, b.z),           mix(a.iw, b.iw),         mix(a.uw, b.uw),
                                 mix(a.vw, b.vw),         mix(a.redW, b.redW),     mix(a.greenW, b.greenW),
                                 mix(a.blueW, b.blueW)};
        Shader<kDepth, kSampling, kAlphaTest, kLit>::Shade(target.colour[index],
                                                           kDepth ? target.depth + index : nullptr, at, paint);
    }
}

// ---------------------------------------------------------------- dispatch

using FillTriangleFunction = void (*)(const FrameTarget&, const Paint&, const TriangleCorners&, int64_t, int64_t);
using EdgeRowsFunction = void (*)(const FrameTarget&, const Paint&, const EdgePiece&, int64_t, int64_t);

// Every variant of the filler and the edge drawer, at VariantIndex.
constexpr int kSamplings = 3;
constexpr std::size_t VariantIndex(bool depth, bool alphaTest, bool lit, Sampling sampling) {
    return ((std::size_t{depth} * 2 + std::size_t{alphaTest}) * 2 + std::size_t{lit}) * kSamplings +
           static_cast<std::size_t>(sampling);
}
template <std::size_t kIndex>
struct Variant {
    static constexpr bool kDepth = kIndex / (4 * kSamplings) != 0;
    static constexpr bool kAlphaTest = kIndex / (2 * kSamplings) % 2 != 0;
    static constexpr bool kLit = kIndex / kSamplings % 2 != 0;
    static constexpr Sampling kSampling = static_cast<Sampling>(kIndex % kSamplings);
    static_assert(VariantIndex(kDepth, kAlphaTest, kLit, kSampling) == kIndex);
};
template <std::size_t... kIndex>
constexpr auto MakeTriangleFillers(std::index_sequence<kIndex...>) {
    return std::array<FillTriangleFunction, sizeof...(kIndex)>{
        FillTriangle<Variant<kIndex>::kDepth, Variant<kIndex>::kSampling, Variant<kIndex>::kAlphaTest,
                     Variant<kIndex>::kLit>...};
}
template <std::size_t... kIndex>
constexpr auto MakeEdgeDrawers(std::index_sequence<kIndex...>) {
    return std::array<EdgeRowsFunction, sizeof...(kIndex)>{
        DrawEdge<Variant<kIndex>::kDepth, Variant<kIndex>::kSampling, Variant<kIndex>::kAlphaTest,
                 Variant<kIndex>::kLit>...};
}
constexpr auto kTriangleFillers = MakeTriangleFillers(std::make_index_sequence<8 * kSamplings>());
constexpr auto kEdgeDrawers = MakeEdgeDrawers(std::make_index_sequence<8 * kSamplings>());

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

Sampling SamplingFor(const TextureView& texture) {
    if (texture.texels == nullptr || texture.width <= 0 || texture.height <= 0) {
        return Sampling::White;
    }
    return IsPowerOfTwo(texture.width) && IsPowerOfTwo(texture.height) ? Sampling::WrapPowerOfTwo
                                                                       : Sampling::Wrap;
}

bool Culled(CullMode cull, int64_t doubleArea) {
    if (doubleArea == 0) {
        return true;
    }
    switch (cull) {
    case CullMode::Clockwise:
        return doubleArea > 0;
    case CullMode::CounterClockwise:
        return doubleArea < 0;
    case CullMode::None:
        break;
    }
    return false;
}

// A draw state made ready for its triangles: what their pixels share, and
// the variants of the filler and the edge drawer that draw them.
struct PreparedState {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::None;
    Sampling sampling = Sampling::White;
    bool lit = false;
    bool drawsNothing = false;  // a constant alpha that fails the alpha test
    Paint paint;
    FillTriangleFunction fillTriangle = nullptr;
    EdgeRowsFunction drawEdge = nullptr;
};

PreparedState Prepare(const DrawState& state, bool depth) {
    PreparedState prepared;
    prepared.fill = state.fill;
    prepared.cull = state.cull;
    prepared.sampling = SamplingFor(state.texture);
    prepared.lit = state.combine != ColourCombine::Texel;
    const AlphaTest& alphaTest = state.alphaTest;
    // Only texel alpha varies from pixel to pixel; a constant full alpha is
    // tested once for the whole draw.
    const bool texelAlpha = alphaTest.enabled && alphaTest.textureAlpha && state.texture.hasAlpha &&
                            prepared.sampling != Sampling::White;
    prepared.drawsNothing = alphaTest.enabled && !texelAlpha && !AlphaPasses(alphaTest.function, 255, alphaTest.reference);
    prepared.paint = Paint{state.texture, alphaTest, (state.combine == ColourCombine::Modulate2x ? 2.0f : 1.0f) / 255.0f};
    const std::size_t variant = VariantIndex(depth, texelAlpha, prepared.lit, prepared.sampling);
    prepared.fillTriangle = kTriangleFillers[variant];
    prepared.drawEdge = kEdgeDrawers[variant];
    return prepared;
}

// Projects, culls and cuts into pieces a clipped polygon: the fan of
// triangles of a filled one (each set up by the sink), or the original edges
// of a wireframe one.
template <class Sink>
void SetUpPolygon(int width, int height, const PreparedState& state, const CornerList& polygon, Sink& sink) {
    const Viewport viewport{width * 0.5f, height * 0.5f};
    std::array<ScreenVertex, kMaxCorners> screen;
    int64_t polygonArea = 0;
    for (int i = 0; i < polygon.count; ++i) {
        if (!(polygon.at[i]->w > 0.0f)) {
            return;
        }
        PlaceOnScreen(*polygon.at[i], viewport, screen[i]);
    }
    for (int i = 0; i < polygon.count; ++i) {
        const ScreenVertex& p = screen[i];
        const ScreenVertex& q = screen[(i + 1) % polygon.count];
        polygonArea += p.fx * q.fy - q.fx * p.fy;
    }
    if (Culled(state.cull, polygonArea)) {
        return;  // before the texture and colour of its corners are worked out
    }
    const TextureShift shift = state.sampling != Sampling::White ? ShiftFor(polygon) : TextureShift{};
    for (int i = 0; i < polygon.count; ++i) {
        ShadeOnScreen(*polygon.at[i], state.paint.texture, shift, state.lit, screen[i]);
    }
    if (state.fill == FillMode::Wireframe) {
        for (int i = 0; i < polygon.count; ++i) {
            if (polygon.originalEdge[i]) {
                const ScreenVertex& a = screen[i];
                const ScreenVertex& b = screen[(i + 1) % polygon.count];
                const int64_t top = std::max<int64_t>(0, FloorToInteger(std::min(a.y, b.y)) - 1);
                const int64_t bottom = std::min<int64_t>(height - 1, FloorToInteger(std::max(a.y, b.y)) + 1);
                if (top <= bottom) {
                    sink.Edge(state, EdgePiece{a, b, top, bottom});
                }
            }
        }
        return;
    }
    const bool clockwise = polygonArea > 0;
    for (int i = 1; i + 1 < polygon.count; ++i) {
        TriangleCorners triangle = {&screen[0], &screen[i], &screen[i + 1]};
        if (!clockwise) {
            std::swap(triangle[1], triangle[2]);
        }
        // A fan piece that snapping turned over or flattened is a sliver: skip it.
        if (DoubleArea(*triangle[0], *triangle[1], *triangle[2]) > 0) {
            sink.Fill(state, triangle);
        }
    }
}

// Clips a triangle and sets up what is left of it.
template <class Sink>
void SetUpTriangle(int width, int height, const PreparedState& state, const ClipVertex& a, const ClipVertex& b,
                   const ClipVertex& c, Sink& sink) {
    if (state.drawsNothing || !IsFinite(a) || !IsFinite(b) || !IsFinite(c)) {
        return;
    }
    const unsigned outsideA = ViewOutcode(a), outsideB = ViewOutcode(b), outsideC = ViewOutcode(c);
    if ((outsideA & outsideB & outsideC) != 0) {
        return;  // wholly outside one side of the view
    }
    // Corners inside the view are inside the guard band too.
    const bool inView = (outsideA | outsideB | outsideC) == 0 && a.w >= kMinW && b.w >= kMinW && c.w >= kMinW;
    const unsigned crossed = inView ? 0u : ClipOutcode(a) | ClipOutcode(b) | ClipOutcode(c);
    CornerList corners;
    if (crossed == 0) {
        corners.at[0] = &a;
        corners.at[1] = &b;
        corners.at[2] = &c;
        corners.originalEdge[0] = corners.originalEdge[1] = corners.originalEdge[2] = true;
        corners.count = 3;
        SetUpPolygon(width, height, state, corners, sink);
        return;
    }
    Polygon polygon;
    polygon.Add(a, true);
    polygon.Add(b, true);
    polygon.Add(c, true);
    for (size_t plane = 0; plane < kClipPlanes.size() && polygon.count >= 3; ++plane) {
        if ((crossed & (1u << plane)) != 0) {
            polygon = ClipToPlane(polygon, kClipPlanes[plane]);
        }
    }
    for (int i = 0; i < polygon.count; ++i) {
        corners.at[i] = &polygon.corners[i];
        corners.originalEdge[i] = polygon.originalEdge[i];
    }
    corners.count = polygon.count;
    if (corners.count >= 3) {
        SetUpPolygon(width, height, state, corners, sink);
    }
}

// Vertices of count triangles of a strip or a list.
constexpr std::size_t VerticesOf(bool strip, uint32_t count) {
    return strip ? std::size_t{count} + 2 : 3 * std::size_t{count};
}

// Calls triangle(a, b, c) for triangles first up to end of the vertices,
// a list or a strip; oddFirst: the strip's triangle first is an odd one of
// its strip. Odd strip triangles are turned round so the strip faces one way.
template <class Visit>
void ForEachTriangle(const ClipVertex* v, uint32_t first, uint32_t end, bool strip, bool oddFirst, Visit&& triangle) {
    for (uint32_t i = first; i < end; ++i) {
        if (!strip) {
            triangle(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        } else if ((i % 2 != 0) == oddFirst) {
            triangle(v[i], v[i + 1], v[i + 2]);
        } else {
            triangle(v[i + 1], v[i], v[i + 2]);
        }
    }
}

// Draws each piece as it comes into the rows from rowBegin up to rowEnd
// only: a band's, or every row.
struct DrawRows {
    const FrameTarget& target;
    int64_t rowBegin, rowEnd;

    void Fill(const PreparedState& state, const TriangleCorners& triangle) {
        state.fillTriangle(target, state.paint, triangle, rowBegin, rowEnd);
    }
    void Edge(const PreparedState& state, const EdgePiece& piece) {
        state.drawEdge(target, state.paint, piece, rowBegin, rowEnd);
    }
};

bool IsUsable(const FrameTarget& target) {
    return target.colour != nullptr && target.width > 0 && target.height > 0 && target.pitch >= target.width;
}

// Sets columns [left, right) of rows [top, bottom) of a buffer whose rows are
// pitch values apart: the first row value by value, the others as copies of
// it (a block copy is several times faster than the value loop).
template <class Value>
void FillRectangle(Value* buffer, int pitch, int left, int right, int top, int bottom, Value value) {
    if (left >= right || top >= bottom) {
        return;
    }
    Value* first = buffer + std::size_t(top) * std::size_t(pitch) + std::size_t(left);
    const std::size_t count = std::size_t(right - left);
    std::fill_n(first, count, value);
    for (int y = top + 1; y < bottom; ++y) {
        std::memcpy(first + std::size_t(y - top) * std::size_t(pitch), first, count * sizeof(Value));
    }
}

// ------------------------------------------------------ frame rasteriser

// Draws triangles begin up to end of the source (a strip or a list; oddFirst:
// its triangle 0 is an odd one of its strip) through the sink with the
// state: their vertices are transformed a chunk at a time into scratch,
// which is grown to a chunk's vertices at most.
template <class Sink>
void DrawSource(const PreparedState& state, const VertexSource& source, uint32_t begin, uint32_t end, bool strip,
                bool oddFirst, std::vector<ClipVertex>& scratch, Sink& sink) {
    // Triangles transformed at a time: their vertices stay in the cache
    // until they are set up, and a draw of any size takes bounded memory.
    constexpr uint32_t kChunkTriangles = 1024;
    const FrameTarget& target = sink.target;
    for (uint32_t first = begin; first < end; first += kChunkTriangles) {
        const uint32_t part = std::min(kChunkTriangles, end - first);
        const std::size_t vertexCount = VerticesOf(strip, part);
        if (scratch.size() < vertexCount) {
            scratch.resize(vertexCount);  // only grown: a resize up fills the new part with zeros first
        }
        TransformVertices(source, strip ? first : 3 * first, static_cast<uint32_t>(vertexCount), scratch.data());
        // A strip's triangles keep their turn: an odd one stays odd.
        ForEachTriangle(scratch.data(), 0, part, strip, oddFirst != (first % 2 != 0),
                        [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
                            SetUpTriangle(target.width, target.height, state, a, b, c, sink);
                        });
    }
}

// Items kept in blocks that never move, so that helpers read the items
// added while more are added; the blocks stay from record to record, so a
// record allocates nothing once the blocks are there.
template <class Item, uint32_t kMaxItems>
class StableBlocks {
public:
    static constexpr uint32_t kBlockItems = 1024;

    uint32_t Size() const { return size; }
    const Item& operator[](uint32_t index) const { return blocks[index / kBlockItems][index % kBlockItems]; }
    // Adds item below kMaxItems; the caller keeps within it.
    const Item& Add(const Item& item) {
        std::unique_ptr<Item[]>& block = blocks[size / kBlockItems];
        if (!block) {
            block = std::make_unique<Item[]>(kBlockItems);
        }
        Item& added = block[size % kBlockItems];
        added = item;
        ++size;
        return added;
    }
    void Clear() { size = 0; }

private:
    std::array<std::unique_ptr<Item[]>, (kMaxItems + kBlockItems - 1) / kBlockItems> blocks;
    uint32_t size = 0;
};

// On several threads a frame is drawn in two steps, each shared out by the
// workers. The draws and clears are recorded in the order given, each draw
// with where its vertices are and its matrix, and the record's triangles
// are cut into runs as they come. Each run is set up by one thread: by a
// helper as soon as the run is recorded, while the drawing thread goes on
// recording, or by any thread at Finish (or when the record is full).
// Setting a run up transforms its vertices a chunk at a time, clips,
// projects and culls each triangle, and files what is left under the
// bands of rows it touches. Then each band is drawn by one thread: the
// triangles of the first run, then of the second, and so on, so every pixel
// sees the same triangles in the same order as on one thread.
struct Queue {
    // Rows of a band. A triangle is set up again in every band it touches:
    // on the benchmark level, bands of 32 rows drew its overview and its
    // rooms from inside faster than bands of 16 (fewer set-ups) and than
    // bands of 64 (the rooms seen from inside shared less evenly).
    static constexpr int kBandRows = 32;
    // Triangles recorded before the record is drawn without waiting for
    // Finish, so that a frame of any size takes bounded memory (their
    // projected corners: 15 MiB, twice that if every one is copied into two
    // bands, more if clipping cuts many into several).
    // The whole overview of the benchmark level fits in one record: each
    // record drawn means a wait for both threads and one more pass over the
    // frame's rows (in two records of 65,536 it drew a few per cent slower).
    static constexpr uint32_t kMaxTriangles = 131072;
    // Widest and tallest target drawn through the queue: within the guard
    // band, the subpixel positions of its corners fit in 32 bits.
    static constexpr int kMaxSide = 65536;
    // Triangles of a run of set-up handed out while recording: a helper can
    // start on a run soon after recording begins. Runs of 2,048 drew the
    // benchmark level's overview about 1 % faster than runs of 4,096, and
    // as fast as runs of 1,024. The last whole run is kept back, and at
    // Finish the triangles left are cut into runs of kTailTriangles, so
    // that a short record (one mesh) is still set up on every thread and a
    // thread done with its runs (their triangles culled) takes another's.
    static constexpr uint32_t kRunTriangles = 2048;
    static constexpr uint32_t kTailTriangles = 512;
    static constexpr uint32_t kMaxRuns = kMaxTriangles / kRunTriangles + 2 * kRunTriangles / kTailTriangles;

    struct QueuedClear {
        int left, top, right, bottom;
        bool colour, depth;
        uint32_t colourValue;
        uint16_t depthValue;
    };
    // A recorded draw (triangles from vertices) or clear (count 1).
    struct Command {
        const PreparedState* state;  // null: a clear
        uint32_t firstTriangle;      // index of its first triangle in the record
        uint32_t count;              // triangles (a clear counts as one)
        bool strip;
        bool oddFirst;        // a strip's first triangle is an odd one (turned round)
        VertexSource source;  // from the command's first vertex on
        QueuedClear clear;
    };

    // What one run of the record set up: its pieces, and for each band the
    // pieces that touch it in order. Each run has cache lines of its own:
    // two threads filling neighbouring runs would otherwise keep taking the
    // line that holds both runs' vector ends from each other.
    struct alignas(64) Run {
        // A corner as projected, in less room: the subpixel position in 32
        // bits, without the position in pixels (worked out again from it).
        struct QueuedCorner {
            int32_t fx, fy;
            float z, iw, uw, vw, redW, greenW, blueW;

            explicit QueuedCorner(const ScreenVertex& p)
                : fx(static_cast<int32_t>(p.fx)), fy(static_cast<int32_t>(p.fy)), z(p.z), iw(p.iw), uw(p.uw),
                  vw(p.vw), redW(p.redW), greenW(p.greenW), blueW(p.blueW) {}
            ScreenVertex Unpacked() const {
                return {fx, fy, InPixels(fx), InPixels(fy), z, iw, uw, vw, redW, greenW, blueW};
            }
        };
        // A filled triangle as projected, clockwise: it is set up within
        // each band it touches from these corners, exactly as one thread
        // sets it up from them. Kept small: the band step reads them all
        // again, often on the other core.
        struct QueuedTriangle {
            const PreparedState* state;
            std::array<QueuedCorner, 3> corners;
        };
        struct QueuedEdge {
            const PreparedState* state;
            EdgePiece piece;
        };
        enum Kind : uint32_t { kTriangle = 0, kEdge = 1u << 30, kClear = 2u << 30 };
        static constexpr uint32_t kIndexMask = (1u << 30) - 1;
        // A piece kept once for the run (a kind and an index), drawn in its
        // band before the band's triangle number before.
        struct Reference {
            uint32_t before;
            uint32_t reference;
        };
        // A band's pieces in order. A triangle across at most kMostCopies
        // bands is copied into each (most triangles of a level are), so
        // that the band step reads them in order instead of gathering them
        // from the run's list: the overview drew a few per cent faster. A
        // taller triangle, an edge or a clear is kept once for the run and
        // referred to, so a record's pieces take bounded memory.
        struct BandPieces {
            std::vector<QueuedTriangle> triangles;
            std::vector<Reference> references;

            std::size_t Pieces() const { return triangles.size() + references.size(); }
        };
        static constexpr int64_t kMostCopies = 2;

        // Written by the recording thread before the run is handed out: the
        // run's triangles of the record, and the command of the first.
        uint32_t first = 0;
        uint32_t end = 0;
        uint32_t firstCommand = 0;

        std::vector<QueuedTriangle> triangles;  // across more than kMostCopies bands
        std::vector<QueuedEdge> edges;
        std::vector<BandPieces> bins;
        std::vector<ClipVertex> scratch;  // a chunk's transformed vertices
        FrameTarget target;

        void Bin(uint32_t reference, int64_t firstRow, int64_t lastRow) {
            for (int64_t band = firstRow / kBandRows; band <= lastRow / kBandRows; ++band) {
                BandPieces& bin = bins[static_cast<std::size_t>(band)];
                bin.references.push_back({static_cast<uint32_t>(bin.triangles.size()), reference});
            }
        }
        // Sink of the set-up.
        void Fill(const PreparedState& state, const TriangleCorners& triangle) {
            int64_t first = 0;
            int64_t last = 0;
            RowsWithin(std::min({triangle[0]->fy, triangle[1]->fy, triangle[2]->fy}),
                       std::max({triangle[0]->fy, triangle[1]->fy, triangle[2]->fy}), target.height, first, last);
            if (first > last) {
                return;
            }
            const QueuedTriangle queued = {
                &state, {QueuedCorner(*triangle[0]), QueuedCorner(*triangle[1]), QueuedCorner(*triangle[2])}};
            const int64_t firstBand = first / kBandRows;
            const int64_t lastBand = last / kBandRows;
            if (lastBand - firstBand < kMostCopies) {
                for (int64_t band = firstBand; band <= lastBand; ++band) {
                    bins[static_cast<std::size_t>(band)].triangles.push_back(queued);
                }
                return;
            }
            Bin(kTriangle | static_cast<uint32_t>(triangles.size()), first, last);
            triangles.push_back(queued);
        }
        void Edge(const PreparedState& state, const EdgePiece& piece) {
            Bin(kEdge | static_cast<uint32_t>(edges.size()), piece.firstRow, piece.lastRow);
            edges.push_back({&state, piece});
        }
        void Reset() {
            triangles.clear();
            edges.clear();
            for (BandPieces& bin : bins) {
                bin.triangles.clear();
                bin.references.clear();
            }
        }
    };

    Queue(const FrameTarget& target_, int threads)
        : target(target_), bands((target_.height + kBandRows - 1) / kBandRows), runs(kMaxRuns), workers(threads) {
        for (Run& run : runs) {
            run.bins.resize(static_cast<std::size_t>(bands));
            run.target = target;
        }
    }

    // The state of the triangles added next.
    void SetState(const PreparedState& state) {
        current = state;
        currentStored = nullptr;
    }

    void AddTriangles(const VertexSource& source, uint32_t count, bool strip) {
        bool oddFirst = false;
        std::size_t firstVertex = 0;  // of the next part
        while (count > 0) {
            const uint32_t fit = kMaxTriangles - std::min(kMaxTriangles, triangleCount);
            if (fit == 0) {
                DrawAll();
                continue;
            }
            const uint32_t part = std::min(count, fit);
            VertexSource partSource = source;
            partSource.data += firstVertex * source.stride;
            Push({StoredState(), triangleCount, part, strip, oddFirst, partSource, {}});
            firstVertex += strip ? part : 3 * std::size_t{part};
            oddFirst = strip && ((part % 2 != 0) != oddFirst);
            count -= part;
        }
    }

    void AddClear(const QueuedClear& clear) {
        if (triangleCount == kMaxTriangles) {
            DrawAll();
        }
        Push({nullptr, triangleCount, 1, false, false, {}, clear});
    }

    // The current state as kept for the record's commands, stored once.
    const PreparedState* StoredState() {
        if (currentStored == nullptr) {
            currentStored = &states.Add(current);
        }
        return currentStored;
    }

    // Records command (whose triangles follow the record's) and hands out
    // the runs it completes, but for the last whole one.
    void Push(const Command& command) {
        if (commands.Size() == 0) {
            workers.Open([this](int run) { SetUp(runs[static_cast<std::size_t>(run)]); });
        }
        const uint32_t end = command.firstTriangle + command.count;
        for (uint32_t tail = (command.firstTriangle + kTailTriangles - 1) / kTailTriangles; tail * kTailTriangles < end;
             ++tail) {
            tailFirstCommand[tail] = commands.Size();
        }
        commands.Add(command);
        triangleCount = end;
        const uint32_t runsBefore = runCount;
        while (triangleCount >= handedOut + 2 * kRunTriangles) {
            AddRun(handedOut + kRunTriangles);
        }
        if (runCount != runsBefore) {
            workers.Ready(static_cast<int>(runCount));
        }
    }

    // The record's triangles from where the last run ended up to end are
    // the next run.
    void AddRun(uint32_t end) {
        Run& run = runs[runCount++];
        run.first = handedOut;
        run.end = end;
        run.firstCommand = tailFirstCommand[handedOut / kTailTriangles];
        handedOut = end;
    }

    // Sets up the run's triangles.
    void SetUp(Run& run) {
        for (uint32_t index = run.firstCommand, at = run.first; at < run.end; ++index) {
            const Command& command = commands[index];
            const uint32_t stop = std::min(run.end, command.firstTriangle + command.count);
            if (command.state == nullptr) {
                run.Bin(Run::kClear | index, command.clear.top, command.clear.bottom - 1);
            } else {
                DrawSource(*command.state, command.source, at - command.firstTriangle, stop - command.firstTriangle,
                           command.strip, command.oddFirst, run.scratch, run);
            }
            at = stop;
        }
    }

    // The order in which the bands are handed out. The threads take them
    // from both ends of the list and meet in the middle, so the bands with
    // the most pieces go at the ends and those with the fewest in the
    // middle: the last bands drawn, when a thread may be left waiting for
    // the other, are short. (In row order the threads would meet at the
    // middle of the view, where a level seen whole costs the most.)
    void OrderBands() {
        bandCosts.clear();
        for (int band = 0; band < bands; ++band) {
            std::size_t pieces = 0;
            for (uint32_t i = 0; i < runCount; ++i) {
                pieces += runs[i].bins[static_cast<std::size_t>(band)].Pieces();
            }
            bandCosts.push_back({pieces, band});
        }
        std::stable_sort(bandCosts.begin(), bandCosts.end(),
                         [](const BandCost& a, const BandCost& b) { return a.pieces > b.pieces; });
        bandOrder.resize(bandCosts.size());
        std::size_t front = 0;
        std::size_t back = bandOrder.size();
        for (std::size_t i = 0; i < bandCosts.size(); ++i) {
            bandOrder[i % 2 == 0 ? front++ : --back] = bandCosts[i].band;
        }
    }

    int BandBegin(int band) const { return band * kBandRows; }
    int BandEnd(int band) const { return std::min(target.height, BandBegin(band) + kBandRows); }

    void DrawBand(int band) {
        const int64_t rowBegin = BandBegin(band);
        const int64_t rowEnd = BandEnd(band);
        for (uint32_t i = 0; i < runCount; ++i) {
            const Run& run = runs[i];
            const Run::BandPieces& bin = run.bins[static_cast<std::size_t>(band)];
            std::size_t at = 0;
            for (const Run::Reference& reference : bin.references) {
                for (; at < reference.before; ++at) {
                    DrawQueued(bin.triangles[at], rowBegin, rowEnd);
                }
                DrawReference(run, reference.reference, rowBegin, rowEnd);
            }
            for (; at < bin.triangles.size(); ++at) {
                DrawQueued(bin.triangles[at], rowBegin, rowEnd);
            }
        }
    }

    void DrawQueued(const Run::QueuedTriangle& queued, int64_t rowBegin, int64_t rowEnd) const {
        const std::array<ScreenVertex, 3> corners = {queued.corners[0].Unpacked(), queued.corners[1].Unpacked(),
                                                     queued.corners[2].Unpacked()};
        DrawRows sink{target, rowBegin, rowEnd};
        sink.Fill(*queued.state, {&corners[0], &corners[1], &corners[2]});
    }

    void DrawReference(const Run& run, uint32_t reference, int64_t rowBegin, int64_t rowEnd) const {
        const uint32_t index = reference & Run::kIndexMask;
        switch (reference & ~Run::kIndexMask) {
        case Run::kTriangle:
            DrawQueued(run.triangles[index], rowBegin, rowEnd);
            break;
        case Run::kEdge: {
            const Run::QueuedEdge& edge = run.edges[index];
            edge.state->drawEdge(target, edge.state->paint, edge.piece, rowBegin, rowEnd);
            break;
        }
        default: {
            const QueuedClear& clear = commands[index].clear;
            const int top = std::max<int>(clear.top, static_cast<int>(rowBegin));
            const int bottom = std::min<int>(clear.bottom, static_cast<int>(rowEnd));
            if (clear.colour) {
                FillRectangle(target.colour, target.pitch, clear.left, clear.right, top, bottom, clear.colourValue);
            }
            if (clear.depth) {
                FillRectangle(target.depth, target.pitch, clear.left, clear.right, top, bottom, clear.depthValue);
            }
            break;
        }
        }
    }

    // Draws the record; then drawn, if given, is called for each band's
    // rows on the thread that drew the band, while they are in its cache.
    void DrawAll(const RowsDrawn& drawn = {}) {
        if (commands.Size() == 0) {
            if (drawn) {
                workers.Run(bands, [this, &drawn](int band) { drawn(BandBegin(band), BandEnd(band)); });
            }
            return;
        }
        while (handedOut < triangleCount) {
            AddRun(std::min(triangleCount, handedOut + kTailTriangles));
        }
        workers.Close(static_cast<int>(runCount));
        OrderBands();
        workers.Run(bands, [this, &drawn](int at) {
            const int band = bandOrder[static_cast<std::size_t>(at)];
            DrawBand(band);
            if (drawn) {
                drawn(BandBegin(band), BandEnd(band));
            }
        });
        for (uint32_t i = 0; i < runCount; ++i) {
            runs[i].Reset();
        }
        commands.Clear();
        states.Clear();
        currentStored = nullptr;
        triangleCount = 0;
        runCount = 0;
        handedOut = 0;
    }

    FrameTarget target;
    int bands;
    PreparedState current;
    const PreparedState* currentStored = nullptr;  // where the record keeps current, once a command uses it
    // The record's commands and the states they point to (a command has a
    // triangle at least, and at most one state kept for it).
    StableBlocks<Command, kMaxTriangles> commands;
    StableBlocks<PreparedState, kMaxTriangles> states;
    uint32_t triangleCount = 0;
    // The command that holds each kTailTriangles-th triangle of the record.
    std::array<uint32_t, kMaxTriangles / kTailTriangles> tailFirstCommand{};
    uint32_t runCount = 0;   // runs of the record handed to the workers
    uint32_t handedOut = 0;  // triangles in those runs
    struct BandCost {
        std::size_t pieces;
        int band;
    };
    std::vector<BandCost> bandCosts;  // of the record being drawn
    std::vector<int> bandOrder;
    std::vector<Run> runs;
    BandWorkers workers;
};

// The rasteriser of one frame: on one thread each triangle is drawn when
// it is given; on more, through the queue.
class Frame final : public FrameKernel {
public:
    Frame(const FrameTarget& target_, int threads) : target(target_), usable(IsUsable(target_)) {
        if (usable && threads > 1 && target_.height > Queue::kBandRows && target_.width <= Queue::kMaxSide &&
            target_.height <= Queue::kMaxSide) {
            queue = std::make_unique<Queue>(target_, threads);
        }
    }

    int Threads() const override { return queue ? queue->workers.Threads() : 1; }

    bool Pending() const override { return queue && queue->commands.Size() != 0; }

    void SetState(const DrawState& state) override {
        if (!usable) {
            return;
        }
        const PreparedState prepared = Prepare(state, target.depth != nullptr);
        if (queue) {
            queue->SetState(prepared);
        } else {
            current = prepared;
        }
    }

    void Triangles(const VertexSource& source, uint32_t count, Topology topology) override {
        if (!usable || count == 0) {
            return;
        }
        const bool strip = topology == Topology::Strip;
        if (queue) {
            queue->AddTriangles(source, count, strip);
            return;
        }
        DrawRows sink{target, 0, target.height};
        DrawSource(current, source, 0, count, strip, false, vertices, sink);
    }

    void Clear(int left, int top, int right, int bottom, std::optional<uint32_t> colour,
               std::optional<uint16_t> depth) override {
        if (!usable) {
            return;
        }
        left = std::clamp(left, 0, target.width);
        right = std::clamp(right, 0, target.width);
        top = std::clamp(top, 0, target.height);
        bottom = std::clamp(bottom, 0, target.height);
        const bool clearDepth = depth.has_value() && target.depth != nullptr;
        if (left >= right || top >= bottom || (!colour && !clearDepth)) {
            return;
        }
        if (!queue) {
            if (colour) {
                FillRectangle(target.colour, target.pitch, left, right, top, bottom, *colour);
            }
            if (clearDepth) {
                FillRectangle(target.depth, target.pitch, left, right, top, bottom, *depth);
            }
            return;
        }
        queue->AddClear({left, top, right, bottom, colour.has_value(), clearDepth, colour.value_or(0), depth.value_or(0)});
    }

    void Finish(const RowsDrawn& drawn) override {
        if (queue) {
            queue->DrawAll(drawn);
        } else if (drawn) {
            drawn(0, target.height);
        }
    }

private:
    FrameTarget target;
    bool usable;
    PreparedState current;             // the state on one thread
    std::vector<ClipVertex> vertices;  // a chunk's vertices on one thread, reused
    std::unique_ptr<Queue> queue;      // null on one thread
};

}  // namespace

void DrawTriangle(const FrameTarget& target, const DrawState& state, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c) {
    if (!IsUsable(target)) {
        return;
    }
    const PreparedState prepared = Prepare(state, target.depth != nullptr);
    DrawRows sink{target, 0, target.height};
    SetUpTriangle(target.width, target.height, prepared, a, b, c, sink);
}

std::unique_ptr<FrameKernel> MakeFrameKernel(const FrameTarget& target, int threads) {
    return std::make_unique<Frame>(target, threads);
}

}  // namespace softd3d::TR4_RASTER_KERNEL
