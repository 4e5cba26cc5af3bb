// The peer of the rendering benchmarks: a list of triangles drawn by Mesa's
// software OpenGL rasteriser, llvmpipe, through OSMesa, into memory, as our
// device draws the same list: the same matrices, depth test, culling, point
// sampling with wrapping, vertex colours taken by the texels (as
// D3DTOP_MODULATE or D3DTOP_MODULATE2X) and cut-outs alpha-tested.
//
// Mesa reads its thread count (LP_NUM_THREADS) once per process, so a
// benchmark runs the peer in a child process per thread count.
//
// Threads: one OSMesa context per PeerFrame, used on the thread that made it.
#pragma once

#ifdef TR4_HAVE_OSMESA

#include <GL/osmesa.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/d3dx8.h"

namespace llvmpipe_peer {

// A corner in world coordinates with its colour (A8R8G8B8) and texture
// coordinates.
struct PeerVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// How a batch's texels take the vertex colour: not at all, t x c, 2 x t x c.
enum class PeerLight { Texel, Modulate, Modulate2x };
// Which winding on screen is dropped, as Direct3D's cull modes name them.
enum class PeerCull { None, Clockwise, CounterClockwise };

// Consecutive triangles drawn under one state.
struct PeerBatch {
    std::size_t first = 0;  // first vertex
    std::size_t count = 0;  // vertices, three a triangle
    int page = -1;          // into PeerScene::pages; -1: untextured (white texels)
    PeerCull cull = PeerCull::None;
    bool alphaTested = false;  // texels of alpha 0 are left out
    PeerLight light = PeerLight::Texel;
};

// A page of texels, A8R8G8B8, rows top down.
struct PeerPage {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;
};

struct PeerScene {
    int width = 0, height = 0;
    D3DXMATRIX view, projection;  // Direct3D's, applied to row vectors
    uint32_t clearColour = 0xFF000000u;
    std::vector<PeerVertex> vertices;
    std::vector<PeerBatch> batches;
    std::vector<PeerPage> pages;

    // Appends a triangle, starting a new batch when its state differs from
    // the last one's.
    void Add(const PeerVertex& a, const PeerVertex& b, const PeerVertex& c, const PeerBatch& state) {
        if (batches.empty() || !SameState(batches.back(), state)) {
            PeerBatch batch = state;
            batch.first = vertices.size();
            batch.count = 0;
            batches.push_back(batch);
        }
        vertices.insert(vertices.end(), {a, b, c});
        batches.back().count += 3;
    }

    std::size_t Triangles() const { return vertices.size() / 3; }

private:
    static bool SameState(const PeerBatch& p, const PeerBatch& q) {
        return p.page == q.page && p.cull == q.cull &&
               p.alphaTested == q.alphaTested && p.light == q.light;
    }
};

// The scene drawn by OpenGL into memory: rows top to bottom, each pixel a
// 32-bit A8R8G8B8 word like our frames.
class PeerFrame {
public:
    explicit PeerFrame(const PeerScene& scene_)
        : scene(scene_), pixels(static_cast<std::size_t>(scene_.width) * static_cast<std::size_t>(scene_.height)) {
        context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
        if (context == nullptr ||
            !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, scene.width, scene.height)) {
            return;
        }
        OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as Direct3D presents
        SetUpFrame();
        UploadPages();
        // OpenGL takes a colour's bytes as red, green, blue, alpha.
        colours.reserve(scene.vertices.size());
        for (const PeerVertex& vertex : scene.vertices) {
            const uint32_t c = vertex.colour;
            colours.push_back((c >> 16 & 0xFFu) | (c & 0xFF00u) | (c & 0xFFu) << 16 | (c & 0xFF000000u));
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(PeerVertex), &scene.vertices.data()->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        glTexCoordPointer(2, GL_FLOAT, sizeof(PeerVertex), &scene.vertices.data()->u);
        ready = true;
    }
    ~PeerFrame() {
        if (context != nullptr) {
            OSMesaDestroyContext(context);
        }
    }
    PeerFrame(const PeerFrame&) = delete;
    PeerFrame& operator=(const PeerFrame&) = delete;

    bool Ready() const { return ready; }

    // Clear, draw every batch, and wait until the picture is in memory.
    void Draw() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const PeerBatch& batch : scene.batches) {
            SetBatchState(batch);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
        }
        glFinish();
    }

    const std::vector<uint32_t>& Pixels() const { return pixels; }

private:
    // Direct3D's matrices act on row vectors, so loaded as OpenGL's
    // column-major matrices they act the same on column vectors. Direct3D's
    // clip depth runs 0..w, OpenGL's -w..w: z' = 2z - w after the projection
    // maps one onto the other, and the depth range 0..1 gives both the same
    // stored depth.
    void SetUpFrame() {
        D3DXMATRIX depthRemap;
        D3DXMatrixIdentity(&depthRemap);
        depthRemap.m[2][2] = 2.0f;
        depthRemap.m[3][2] = -1.0f;
        D3DXMATRIX projection;
        D3DXMatrixMultiply(&projection, &scene.projection, &depthRemap);
        glViewport(0, 0, scene.width, scene.height);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&scene.view.m[0][0]);  // corners are in world coordinates
        glDepthRange(0.0, 1.0);
        glClearDepth(1.0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        const uint32_t clear = scene.clearColour;
        glClearColor(static_cast<float>((clear >> 16) & 0xFF) / 255.0f, static_cast<float>((clear >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(clear & 0xFF) / 255.0f, 1.0f);
        // With rows stored top down, OSMesa draws upside down, which keeps
        // the screen's winding: counter-clockwise faces on our screen are
        // OpenGL's front faces.
        glFrontFace(GL_CCW);
        glAlphaFunc(GL_GREATER, 0.0f);
        glEnable(GL_TEXTURE_2D);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glDisable(GL_LIGHTING);
    }

    // Point sampling of level 0 with wrapping; an untextured batch samples
    // one white texel.
    void UploadPages() {
        std::vector<PeerPage> all = scene.pages;
        all.push_back({1, 1, {0xFFFFFFFFu}});
        textures.resize(all.size());
        glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
        for (std::size_t i = 0; i < all.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, all[i].width, all[i].height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         all[i].texels.data());
        }
    }

    // The texture environment: the texel as it is, or modulated by the
    // vertex colour (once or twice); alpha is the texel's.
    void SetBatchState(const PeerBatch& batch) {
        const bool textured = batch.page >= 0 && static_cast<std::size_t>(batch.page) < scene.pages.size();
        glBindTexture(GL_TEXTURE_2D, textured ? textures[static_cast<std::size_t>(batch.page)] : textures.back());
        if (batch.cull == PeerCull::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(batch.cull == PeerCull::CounterClockwise ? GL_FRONT : GL_BACK);
        }
        if (batch.alphaTested && textured) {
            glEnable(GL_ALPHA_TEST);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        if (batch.light == PeerLight::Texel) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            return;
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, batch.light == PeerLight::Modulate2x ? 2.0f : 1.0f);
    }

    const PeerScene& scene;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> colours;  // the vertices' colours as OpenGL reads them
    std::vector<GLuint> textures;   // one per page, then the white texel
    OSMesaContext context = nullptr;
    bool ready = false;
};

// Share of pixels whose colour (alpha aside) is the same in both frames.
inline double Agreement(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs) {
    if (ours.size() != theirs.size() || ours.empty()) {
        return 0.0;
    }
    std::size_t same = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        same += ((ours[i] ^ theirs[i]) & 0x00FFFFFFu) == 0 ? 1 : 0;
    }
    return static_cast<double>(same) / static_cast<double>(ours.size());
}

}  // namespace llvmpipe_peer

#endif  // TR4_HAVE_OSMESA
