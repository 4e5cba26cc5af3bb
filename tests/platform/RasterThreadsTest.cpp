// Drawing on several threads gives exactly the pixels of one thread: each
// scene is drawn by a device on one thread and by one on two (and four),
// and the frames are compared pixel for pixel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <thread>

#include "platform/d3d8/SoftDevice.h"
#include "tests/platform/SoftD3DTestSupport.h"

namespace softd3d::testing {
namespace {

// Sides that leave a part band at the bottom and a part group of four
// pixels at the right.
constexpr int kWidth = 203;
constexpr int kHeight = 157;

// A repeatable stream of numbers.
class Numbers {
public:
    explicit Numbers(uint32_t seed) : state(seed) {}
    float Between(float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    uint32_t Colour() {
        state = state * 1664525u + 1013904223u;
        return 0xFF000000u | (state >> 8);
    }

private:
    uint32_t state;
};

// A device on its own window, drawing on the given number of threads.
class Painter {
public:
    Painter(IDirect3D8* direct3D, int threads) : window(kWidth, kHeight) {
        SetRasterThreads(threads);
        D3DPRESENT_PARAMETERS parameters = WindowedParameters();
        IDirect3DDevice8* created = nullptr;
        EXPECT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &created),
                  D3D_OK);
        SetRasterThreads(0);
        device = RefPtr<IDirect3DDevice8>::Adopt(created);
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, std::numbers::pi_v<float> / 2, float(kWidth) / kHeight, 1.0f, 100.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    }

    // Draws the vertices from a buffer of their own, released right after.
    template <class Vertex>
    void Draw(const std::vector<Vertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(Vertex)), 0, kFvfOf<Vertex>,
                                             D3DPOOL_DEFAULT, &buffer),
                  D3D_OK);
        RefPtr<IDirect3DVertexBuffer8> held = RefPtr<IDirect3DVertexBuffer8>::Adopt(buffer);
        Fill(buffer, vertices);
        DrawFrom<Vertex>(buffer, type, static_cast<UINT>(vertices.size()));
    }

    // Writes the vertices into the buffer, through a lock.
    template <class Vertex>
    static void Fill(IDirect3DVertexBuffer8* buffer, const std::vector<Vertex>& vertices) {
        const UINT length = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        BYTE* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, length, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), length);
        buffer->Unlock();
    }

    template <class Vertex>
    void DrawFrom(IDirect3DVertexBuffer8* buffer, D3DPRIMITIVETYPE type, UINT vertexCount) {
        const UINT count = type == D3DPT_TRIANGLELIST ? vertexCount / 3 : vertexCount - 2;
        ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->SetVertexShader(kFvfOf<Vertex>), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(type, 0, count), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        device->SetStreamSource(0, nullptr, 0);
    }

    MemoryWindow window;
    RefPtr<IDirect3DDevice8> device;
};

// Triangles at random places and depths, in the view and a little beyond.
template <class Vertex>
std::vector<Vertex> Scatter(Numbers& numbers, int triangles, float size, float zLow, float zHigh) {
    std::vector<Vertex> vertices;
    for (int t = 0; t < triangles; ++t) {
        const float z = numbers.Between(zLow, zHigh);
        const float cx = numbers.Between(-1.6f, 1.6f) * z, cy = numbers.Between(-1.2f, 1.2f) * z;
        for (int corner = 0; corner < 3; ++corner) {
            const float x = cx + numbers.Between(-size, size) * z, y = cy + numbers.Between(-size, size) * z;
            const float cornerZ = z + numbers.Between(-0.5f, 0.5f);
            if constexpr (std::is_same_v<Vertex, LitVertex>) {
                vertices.push_back({x, y, cornerZ, numbers.Colour(), numbers.Between(-2, 2), numbers.Between(-2, 2)});
            } else {
                vertices.push_back({x, y, cornerZ, numbers.Between(-2, 2), numbers.Between(-2, 2)});
            }
        }
    }
    return vertices;
}

// A grid of quads sharing their edges, as a triangle list, at one depth.
std::vector<TexturedVertex> Grid(int side, float z, float shift) {
    std::vector<TexturedVertex> vertices;
    const float step = 2.4f * z / side;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float x0 = -1.2f * z + shift + i * step, y0 = -1.2f * z + shift + j * step;
            const TexturedVertex a{x0, y0, z, 0, 0}, b{x0 + step, y0, z, 1, 0}, c{x0, y0 + step, z, 0, 1},
                d{x0 + step, y0 + step, z, 1, 1};
            vertices.insert(vertices.end(), {a, b, c, c, b, d});
        }
    }
    return vertices;
}

// A closed ball of lit, textured triangles around the origin, as a triangle
// list: half its faces turn away from any eye outside it.
std::vector<LitVertex> Ball(Numbers& numbers, int rings, int segments, float radius) {
    auto at = [&](int ring, int segment) {
        const float polar = std::numbers::pi_v<float> * static_cast<float>(ring) / static_cast<float>(rings);
        const float around = 2 * std::numbers::pi_v<float> * static_cast<float>(segment) / static_cast<float>(segments);
        return LitVertex{radius * std::sin(polar) * std::cos(around), radius * std::cos(polar),
                         radius * std::sin(polar) * std::sin(around), numbers.Colour(),
                         static_cast<float>(segment) / 4.0f, static_cast<float>(ring) / 4.0f};
    };
    std::vector<LitVertex> vertices;
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const LitVertex a = at(ring, segment), b = at(ring, segment + 1), c = at(ring + 1, segment),
                            d = at(ring + 1, segment + 1);
            vertices.insert(vertices.end(), {a, b, c, c, b, d});
        }
    }
    return vertices;
}

// A vertex at pixel position (x, y) of the frame, for a device whose
// transforms are all the identity.
LitVertex AtPixel(float x, float y, float z, D3DCOLOR colour) {
    return {2.0f * x / kWidth - 1.0f, 1.0f - 2.0f * y / kHeight, z, colour, 0, 0};
}

void UseIdentityTransforms(Painter& p) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    p.device->SetTransform(D3DTS_PROJECTION, &identity);
}

std::vector<uint32_t> Checker(int width, int height) {
    std::vector<uint32_t> texels;
    for (int i = 0; i < width * height; ++i) {
        texels.push_back((i % 3 == 0 ? 0x00000000u : 0xFF000000u) | (0x3A7F21u * static_cast<uint32_t>(i + 1)));
    }
    return texels;
}

struct Scene {
    const char* name;
    std::function<void(Painter&)> draw;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

const Scene kScenes[] = {
    {"textured_triangles_at_random_depths",
     [](Painter& p) {
         Numbers numbers(1);
         RefPtr<IDirect3DTexture8> square = MakeTexture(p.device.Get(), 4, 4, Checker(4, 4));
         RefPtr<IDirect3DTexture8> odd = MakeTexture(p.device.Get(), 3, 5, Checker(3, 5));
         p.device->SetTexture(0, square.Get());
         p.Draw(Scatter<TexturedVertex>(numbers, 300, 0.3f, 2, 20));
         p.device->SetTexture(0, odd.Get());
         p.Draw(Scatter<TexturedVertex>(numbers, 300, 0.5f, 2, 20));
         p.device->SetTexture(0, nullptr);
     }},
    {"shared_edges_and_equal_depths_later_wins",
     [](Painter& p) {
         RefPtr<IDirect3DTexture8> first = MakeTexture(p.device.Get(), 1, 1, {0xFF3366AAu});
         RefPtr<IDirect3DTexture8> second = MakeTexture(p.device.Get(), 1, 1, {0xFFAA6633u});
         p.device->SetTexture(0, first.Get());
         p.Draw(Grid(23, 5, 0));
         p.device->SetTexture(0, second.Get());
         p.Draw(Grid(17, 5, 0.13f));
         p.device->SetTexture(0, nullptr);
     }},
    {"lit_and_alpha_tested",
     [](Painter& p) {
         Numbers numbers(2);
         RefPtr<IDirect3DTexture8> texture = MakeTexture(p.device.Get(), 4, 4, Checker(4, 4));
         p.device->SetTexture(0, texture.Get());
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
         p.device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
         p.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
         p.Draw(Scatter<LitVertex>(numbers, 400, 0.4f, 2, 20));
         p.device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
         p.Draw(Scatter<LitVertex>(numbers, 200, 0.4f, 2, 20));
         p.device->SetTexture(0, nullptr);
     }},
    {"wireframe_over_solid",
     [](Painter& p) {
         Numbers numbers(3);
         p.Draw(Scatter<TexturedVertex>(numbers, 100, 0.4f, 2, 20));
         p.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
         p.Draw(Scatter<LitVertex>(numbers, 300, 0.6f, 2, 20));
         p.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
     }},
    {"clipped_by_the_near_plane_and_the_guard_band",
     [](Painter& p) {
         Numbers numbers(4);
         RefPtr<IDirect3DTexture8> texture = MakeTexture(p.device.Get(), 4, 4, Checker(4, 4));
         p.device->SetTexture(0, texture.Get());
         p.Draw(Scatter<TexturedVertex>(numbers, 60, 6.0f, -3, 12));
         p.device->SetTexture(0, nullptr);
     }},
    {"clears_between_draws",
     [](Painter& p) {
         Numbers numbers(5);
         p.Draw(Scatter<LitVertex>(numbers, 150, 0.4f, 2, 20));
         const D3DRECT rects[] = {{10, 7, 150, 90}, {-20, 130, 60, 400}};
         p.device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
         p.Draw(Scatter<LitVertex>(numbers, 150, 0.4f, 2, 20));
         const D3DRECT depthOnly = {40, 20, 190, 140};
         p.device->Clear(1, &depthOnly, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
         p.Draw(Scatter<LitVertex>(numbers, 150, 0.4f, 2, 20));
     }},
    {"texture_changed_and_released_between_draws",
     [](Painter& p) {
         Numbers numbers(6);
         RefPtr<IDirect3DTexture8> texture = MakeTexture(p.device.Get(), 4, 4, Checker(4, 4));
         p.device->SetTexture(0, texture.Get());
         p.Draw(Scatter<TexturedVertex>(numbers, 150, 0.4f, 2, 20));
         D3DLOCKED_RECT locked{};
         ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
         std::memset(locked.pBits, 0x5A, 4 * 4 * 4);
         texture->UnlockRect(0);
         p.Draw(Scatter<TexturedVertex>(numbers, 150, 0.4f, 2, 20));
         RefPtr<IDirect3DTexture8> other = MakeTexture(p.device.Get(), 1, 1, {0xFF00FF00u}, D3DFMT_R5G6B5);
         p.device->SetTexture(0, other.Get());
         other.Reset();  // the device's reference is the last
         p.Draw(Scatter<TexturedVertex>(numbers, 150, 0.4f, 2, 20));
         p.device->SetTexture(0, nullptr);
     }},
    // The second draw's vertices are written over the first's in the same
    // buffer: on several threads the first draw must still see its own.
    {"vertex_buffer_rewritten_between_draws",
     [](Painter& p) {
         Numbers numbers(9);
         const std::vector<LitVertex> first = Scatter<LitVertex>(numbers, 150, 0.4f, 2, 20);
         const std::vector<LitVertex> second = Scatter<LitVertex>(numbers, 150, 0.4f, 2, 20);
         IDirect3DVertexBuffer8* created = nullptr;
         ASSERT_EQ(p.device->CreateVertexBuffer(static_cast<UINT>(first.size() * sizeof(LitVertex)), 0,
                                                kFvfOf<LitVertex>, D3DPOOL_DEFAULT, &created),
                   D3D_OK);
         RefPtr<IDirect3DVertexBuffer8> buffer = RefPtr<IDirect3DVertexBuffer8>::Adopt(created);
         Painter::Fill(buffer.Get(), first);
         p.DrawFrom<LitVertex>(buffer.Get(), D3DPT_TRIANGLELIST, static_cast<UINT>(first.size()));
         Painter::Fill(buffer.Get(), second);
         p.DrawFrom<LitVertex>(buffer.Get(), D3DPT_TRIANGLELIST, static_cast<UINT>(second.size()));
     }},
    // Balls turned and placed by the world matrix, the way a mesh frame
    // is drawn: culled one way, the other, and not at all.
    {"mesh_frames_single_and_double_sided",
     [](Painter& p) {
         Numbers numbers(8);
         RefPtr<IDirect3DTexture8> texture = MakeTexture(p.device.Get(), 8, 8, Checker(8, 8));
         p.device->SetTexture(0, texture.Get());
         const std::vector<LitVertex> ball = Ball(numbers, 14, 20, 1.5f);
         const struct {
             D3DCULL cull;
             float x, y, z, turn;
         } placements[] = {{D3DCULL_CCW, -2.0f, 0.4f, 4.0f, 0.3f},
                           {D3DCULL_CW, 1.9f, -0.3f, 4.5f, 1.1f},
                           {D3DCULL_NONE, 0.0f, 0.0f, 4.0f, 2.0f}};
         for (const auto& placed : placements) {
             D3DXMATRIX turn, move, world;
             D3DXMatrixRotationY(&turn, placed.turn);
             D3DXMatrixTranslation(&move, placed.x, placed.y, placed.z);
             D3DXMatrixMultiply(&world, &turn, &move);
             p.device->SetTransform(D3DTS_WORLD, &world);
             p.device->SetRenderState(D3DRS_CULLMODE, placed.cull);
             p.Draw(ball);
         }
         D3DXMATRIX identity;
         D3DXMatrixIdentity(&identity);
         p.device->SetTransform(D3DTS_WORLD, &identity);
         p.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         p.device->SetTexture(0, nullptr);
     }},
    // Small draws, each from a buffer of its own, on every other row and
    // through the perspective: some lie on the rows where two bands meet,
    // some cross the near plane and some reach behind the eye.
    {"small_draws_of_their_own_on_every_other_row",
     [](Painter& p) {
         Numbers numbers(11);
         const float aspect = float(kWidth) / kHeight;
         for (int row = 0; row < kHeight; row += 2) {
             const bool behind = row % 20 == 0;
             std::vector<LitVertex> vertices;
             const float centreX = numbers.Between(-0.9f, 0.9f);
             const float centreY = 1.0f - 2.0f * (static_cast<float>(row) + numbers.Between(-1, 1)) / kHeight;
             for (int corner = 0; corner < 3; ++corner) {
                 const float z = behind && corner == 0 ? numbers.Between(-3, -0.5f) : numbers.Between(0.6f, 12);
                 const float x = (centreX + numbers.Between(-0.4f, 0.4f)) * z * aspect;
                 const float y = (centreY + numbers.Between(-0.06f, 0.06f)) * z;
                 vertices.push_back({x, y, z, numbers.Colour(), numbers.Between(-2, 2), numbers.Between(-2, 2)});
             }
             p.Draw(vertices);
         }
     }},
    // Edges and corners on the rows where one band of rows ends and the
    // next begins, horizontal edges through pixel centres there, and
    // slivers as tall as the frame that cross every band.
    {"triangles_that_cross_band_edges",
     [](Painter& p) {
         UseIdentityTransforms(p);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         Numbers numbers(9);
         std::vector<LitVertex> vertices;
         for (int boundary = 16; boundary < kHeight; boundary += 16) {
             const auto row = static_cast<float>(boundary);
             const float left = std::floor(numbers.Between(0, kWidth - 60.0f)) + 0.5f;
             for (const float offset : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
                 const D3DCOLOR colour = numbers.Colour();
                 const float x = left + 10.0f * (offset + 1.0f);
                 // a flat top and a flat bottom on or beside the boundary,
                 // their sloped edges through pixel centres where the
                 // corners are on them
                 vertices.insert(vertices.end(), {AtPixel(x, row + offset, 0.5f, colour),
                                                  AtPixel(x + 18.0f, row + offset, 0.5f, colour),
                                                  AtPixel(x + 9.0f, row + offset + 9.0f, 0.5f, colour)});
                 vertices.insert(vertices.end(), {AtPixel(x + 9.0f, row + offset - 9.0f, 0.5f, colour),
                                                  AtPixel(x + 18.0f, row + offset, 0.5f, colour),
                                                  AtPixel(x, row + offset, 0.5f, colour)});
             }
             // a corner exactly on the boundary's first pixel centre, and a
             // one-row sliver across it
             const D3DCOLOR colour = numbers.Colour();
             vertices.insert(vertices.end(), {AtPixel(left, row - 6.0f, 0.4f, colour),
                                              AtPixel(left + 40.0f, row + 0.5f, 0.6f, colour),
                                              AtPixel(left + 3.0f, row + 7.0f, 0.5f, colour)});
             vertices.insert(vertices.end(), {AtPixel(0.0f, row - 0.3f, 0.45f, colour),
                                              AtPixel(kWidth, row + 0.2f, 0.45f, colour),
                                              AtPixel(kWidth, row + 0.9f, 0.45f, colour)});
         }
         for (int sliver = 0; sliver < 12; ++sliver) {
             const float x = numbers.Between(0, kWidth), lean = numbers.Between(-40, 40);
             const D3DCOLOR colour = numbers.Colour();
             vertices.insert(vertices.end(), {AtPixel(x, -3.0f, numbers.Between(0.1f, 0.9f), colour),
                                              AtPixel(x + 2.5f, -3.0f, numbers.Between(0.1f, 0.9f), colour),
                                              AtPixel(x + lean, kHeight + 3.0f, numbers.Between(0.1f, 0.9f), colour)});
         }
         p.Draw(vertices);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
     }},
    // Three small triangles over every pixel centre, at random depths: more
    // pieces than the queue holds, so the frame is drawn in two parts.
    {"more_triangles_than_one_queue_holds",
     [](Painter& p) {
         Numbers numbers(7);
         UseIdentityTransforms(p);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         std::vector<LitVertex> vertices;
         const float pixelWidth = 2.0f / kWidth, pixelHeight = 2.0f / kHeight;
         for (int y = 0; y < kHeight; ++y) {
             for (int x = 0; x < kWidth; ++x) {
                 const float cx = (x + 0.5f) * pixelWidth - 1.0f, cy = 1.0f - (y + 0.5f) * pixelHeight;
                 for (int layer = 0; layer < 3; ++layer) {
                     const float z = numbers.Between(0.1f, 0.9f);
                     const D3DCOLOR colour = numbers.Colour();
                     vertices.push_back({cx - 0.4f * pixelWidth, cy + 0.4f * pixelHeight, z, colour, 0, 0});
                     vertices.push_back({cx + 0.4f * pixelWidth, cy + 0.4f * pixelHeight, z, colour, 0, 0});
                     vertices.push_back({cx, cy - 0.4f * pixelHeight, z, colour, 0, 0});
                 }
             }
         }
         p.Draw(vertices);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
     }},
    // A strip longer than one record (131,072 triangles), culled: after a
    // one-triangle draw, so that the strip is cut after an odd triangle and
    // its next part must start turned round. Draws of two other states
    // follow in the strip's second record, whose part must keep its own.
    {"culled_strip_longer_than_one_record",
     [](Painter& p) {
         Numbers numbers(10);
         UseIdentityTransforms(p);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         p.Draw(std::vector<LitVertex>{AtPixel(5, 5, 0.5f, numbers.Colour()), AtPixel(60, 5, 0.5f, numbers.Colour()),
                                       AtPixel(5, 60, 0.5f, numbers.Colour())});
         p.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
         constexpr int kColumns = 400;
         std::vector<LitVertex> strip;
         for (int i = 0; i < 140000; ++i) {
             const int column = i / 2, pass = column / kColumns;
             const float top = static_cast<float>((pass * 7) % (kHeight - 10));
             const float z = 0.1f + 0.8f * static_cast<float>(pass % 13) / 13.0f;
             strip.push_back(AtPixel(0.5f * static_cast<float>(column % kColumns), top + (i % 2 == 0 ? 0.0f : 9.0f), z,
                                     numbers.Colour()));
         }
         p.Draw(strip, D3DPT_TRIANGLESTRIP);
         p.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         p.Draw(std::vector<LitVertex>{AtPixel(70, 5, 0.05f, numbers.Colour()), AtPixel(90, 5, 0.05f, numbers.Colour()),
                                       AtPixel(70, 25, 0.05f, numbers.Colour())});
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
         p.Draw(std::vector<LitVertex>{AtPixel(95, 5, 0.05f, numbers.Colour()), AtPixel(115, 5, 0.05f, numbers.Colour()),
                                       AtPixel(95, 25, 0.05f, numbers.Colour())});
     }},
    // Draws of thousands of triangles with clears between them, one clear
    // the first triangle of a run of set-up (2,048 triangles) and one the
    // last: runs are set up by a helper while later ones are recorded.
    {"clears_at_the_ends_of_runs_of_set_up",
     [](Painter& p) {
         Numbers numbers(13);
         const D3DRECT rect = {20, 30, 200, 90};
         p.Draw(Scatter<LitVertex>(numbers, 4096, 0.2f, 2, 20));
         p.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0);
         p.Draw(Scatter<LitVertex>(numbers, 4094, 0.2f, 2, 20));
         p.device->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 0.3f, 0);
         p.Draw(Scatter<LitVertex>(numbers, 5000, 0.2f, 2, 20));
     }},
    // Thousands of one-triangle draws from one buffer, each a command of
    // its own whose triangles start at a different vertex.
    {"thousands_of_one_triangle_draws",
     [](Painter& p) {
         Numbers numbers(12);
         UseIdentityTransforms(p);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         constexpr UINT kTriangles = 17000;
         std::vector<LitVertex> vertices;
         for (UINT t = 0; t < kTriangles; ++t) {
             const float x = numbers.Between(0, kWidth - 6.0f), y = numbers.Between(0, kHeight - 6.0f);
             const float z = numbers.Between(0.1f, 0.9f);
             const D3DCOLOR colour = numbers.Colour();
             vertices.insert(vertices.end(), {AtPixel(x, y, z, colour), AtPixel(x + 6.0f, y + 1.0f, z, colour),
                                              AtPixel(x + 2.0f, y + 6.0f, z, colour)});
         }
         IDirect3DVertexBuffer8* buffer = nullptr;
         ASSERT_EQ(p.device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(LitVertex)), 0,
                                                kFvfOf<LitVertex>, D3DPOOL_DEFAULT, &buffer),
                   D3D_OK);
         RefPtr<IDirect3DVertexBuffer8> held = RefPtr<IDirect3DVertexBuffer8>::Adopt(buffer);
         Painter::Fill(buffer, vertices);
         ASSERT_EQ(p.device->SetStreamSource(0, buffer, sizeof(LitVertex)), D3D_OK);
         ASSERT_EQ(p.device->SetVertexShader(kFvfOf<LitVertex>), D3D_OK);
         ASSERT_EQ(p.device->BeginScene(), D3D_OK);
         for (UINT t = 0; t < kTriangles; ++t) {
             ASSERT_EQ(p.device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1), D3D_OK);
         }
         ASSERT_EQ(p.device->EndScene(), D3D_OK);
         p.device->SetStreamSource(0, nullptr, 0);
         p.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
     }},
};

class RasterThreads : public LiveObjectTest, public ::testing::WithParamInterface<Scene> {
protected:
    void SetUp() override {
        LiveObjectTest::SetUp();
        direct3D = RefPtr<IDirect3D8>::Adopt(Direct3DCreate8(D3D_SDK_VERSION));
    }
    void TearDown() override {
        SetRasterThreads(0);
        SetRasterKernel(BestRasterKernel());
        direct3D.Reset();
        LiveObjectTest::TearDown();
    }

    std::vector<uint32_t> FrameOn(int threads, RasterKernel kernel = BestRasterKernel()) {
        SetRasterKernel(kernel);
        Painter painter(direct3D.Get(), threads);
        EXPECT_EQ(dynamic_cast<Device*>(painter.device.Get())->RasterThreads(), threads);
        GetParam().draw(painter);
        EXPECT_EQ(painter.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return painter.window.Frame();
    }

    RefPtr<IDirect3D8> direct3D;
};

// Pixels of b that differ from a, and where the first one is.
::testing::AssertionResult SamePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    }
    size_t differing = 0;
    size_t first = a.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (b[i] != a[i]) {
            first = std::min(first, i);
            ++differing;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differing << " pixels differ; the first at (" << first % kWidth << ", "
                                         << first / kWidth << ")";
}

TEST_P(RasterThreads, TwoAndFourThreadsDrawExactlyThePixelsOfOne) {
    const std::vector<uint32_t> one = FrameOn(1);
    ASSERT_EQ(one.size(), size_t{kWidth} * kHeight);
    const auto drawn = std::count_if(one.begin(), one.end(), [](uint32_t pixel) { return pixel != kBackground; });
    EXPECT_GT(drawn, static_cast<long>(one.size() / 10)) << "the scene draws too little to compare";
    for (const int threads : {2, 4}) {
        EXPECT_TRUE(SamePixels(one, FrameOn(threads))) << threads << " threads";
    }
}

// The rasteriser built for AVX2 rounds like the baseline build: same pixels.
TEST_P(RasterThreads, TheAvx2BuildDrawsExactlyThePixelsOfTheBaselineBuild) {
    if (!RasterKernelAvailable(RasterKernel::Avx2)) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    for (const int threads : {1, 2}) {
        EXPECT_TRUE(SamePixels(FrameOn(threads, RasterKernel::Baseline), FrameOn(threads, RasterKernel::Avx2)))
            << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterThreads, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// A window that takes whole frames only, as PresentFrame gives them.
class WholeFramesWindow final : public DeviceWindow {
public:
    int ClientWidth() const override { return kWidth; }
    int ClientHeight() const override { return kHeight; }
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchInPixels) override {
        frames.emplace_back();
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchInPixels);
            frames.back().insert(frames.back().end(), row, row + width);
        }
    }
    std::vector<std::vector<uint32_t>> frames;
};

// A window that takes frames row by row and counts how often each row
// comes (rows may come on several threads at once, each row on one).
class RowCountingWindow final : public DeviceWindow {
public:
    int ClientWidth() const override { return kWidth; }
    int ClientHeight() const override { return kHeight; }
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchInPixels) override {
        ASSERT_TRUE(BeginRows(width, height));
        PresentRows(pixels, pitchInPixels, 0, height);
        EndRows();
    }
    bool BeginRows(int width, int height) override {
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        frame.assign(size_t{kWidth} * kHeight, 0);
        rowCounts.assign(kHeight, 0);
        ++begun;
        return true;
    }
    void PresentRows(const uint32_t* pixels, int pitchInPixels, int firstRow, int endRow) override {
        for (int y = std::max(firstRow, 0); y < std::min(endRow, kHeight); ++y) {
            ++rowCounts[static_cast<size_t>(y)];
            std::copy_n(pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchInPixels), kWidth,
                        frame.begin() + static_cast<std::ptrdiff_t>(y) * kWidth);
        }
    }
    void EndRows() override { ++ended; }

    std::vector<uint32_t> frame;
    std::vector<int> rowCounts;
    int begun = 0;
    int ended = 0;
};

// Present hands every row of the frame over once, on any number of
// threads: to a window taking rows, both with draws still to be drawn and
// with none drawn since the last Present; and whole to a window that
// takes whole frames only.
TEST_F(LiveObjectTest, PresentHandsEveryRowOverOnceWhateverTheWindowTakes) {
    RefPtr<IDirect3D8> direct3D = RefPtr<IDirect3D8>::Adopt(Direct3DCreate8(D3D_SDK_VERSION));
    std::vector<uint32_t> oneThread;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Painter painter(direct3D.Get(), threads);
        ASSERT_EQ(dynamic_cast<Device*>(painter.device.Get())->RasterThreads(), threads);
        kScenes[0].draw(painter);
        RowCountingWindow rows;
        ASSERT_EQ(painter.device->Present(nullptr, nullptr, &rows, nullptr), D3D_OK);
        EXPECT_EQ(rows.begun, 1);
        EXPECT_EQ(rows.ended, 1);
        EXPECT_EQ(std::count(rows.rowCounts.begin(), rows.rowCounts.end(), 1), kHeight) << "every row once";
        if (oneThread.empty()) {
            oneThread = rows.frame;
        }
        EXPECT_TRUE(SamePixels(oneThread, rows.frame));

        RowCountingWindow again;
        ASSERT_EQ(painter.device->Present(nullptr, nullptr, &again, nullptr), D3D_OK);
        EXPECT_EQ(std::count(again.rowCounts.begin(), again.rowCounts.end(), 1), kHeight) << "nothing drawn since";
        EXPECT_TRUE(SamePixels(oneThread, again.frame)) << "nothing drawn since";

        WholeFramesWindow whole;
        ASSERT_EQ(painter.device->Present(nullptr, nullptr, &whole, nullptr), D3D_OK);
        ASSERT_EQ(whole.frames.size(), 1u);
        EXPECT_TRUE(SamePixels(oneThread, whole.frames[0]));
    }
}

// The thread count comes from SetRasterThreads, else from TR4_THREADS (a
// whole number from 1 to 8), else two where the machine has two cores and
// the back buffer is large enough to pay for them.
TEST_F(LiveObjectTest, RasterThreadsComeFromTheAdapterSettingOrTheEnvironment) {
    RefPtr<IDirect3D8> direct3D = RefPtr<IDirect3D8>::Adopt(Direct3DCreate8(D3D_SDK_VERSION));
    const int machine = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    struct Case {
        int set;
        const char* environment;  // null: unset
        int width, height;
        int threads;
    };
    const Case cases[] = {{0, nullptr, 640, 400, machine}, {0, nullptr, 337, 377, 1}, {0, "1", 640, 400, 1},
                          {0, "3", 64, 64, 3},             {0, "0", 640, 400, machine}, {0, "two", 640, 400, machine},
                          {0, "12", 64, 64, 1},            {1, "2", 640, 400, 1},       {2, "1", 64, 64, 2}};
    const char* saved = std::getenv("TR4_THREADS");
    const std::string savedValue = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        if (c.environment != nullptr) {
            setenv("TR4_THREADS", c.environment, 1);
        } else {
            unsetenv("TR4_THREADS");
        }
        SetRasterThreads(c.set);
        MemoryWindow window(c.width, c.height);
        D3DPRESENT_PARAMETERS parameters = WindowedParameters();
        IDirect3DDevice8* created = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &created),
                  D3D_OK);
        RefPtr<IDirect3DDevice8> device = RefPtr<IDirect3DDevice8>::Adopt(created);
        EXPECT_EQ(dynamic_cast<Device*>(device.Get())->RasterThreads(), c.threads)
            << "set " << c.set << ", TR4_THREADS " << (c.environment != nullptr ? c.environment : "unset") << ", "
            << c.width << " x " << c.height;
    }
    SetRasterThreads(0);
    if (saved != nullptr) {
        setenv("TR4_THREADS", savedValue.c_str(), 1);
    } else {
        unsetenv("TR4_THREADS");
    }
}

}  // namespace
}  // namespace softd3d::testing
