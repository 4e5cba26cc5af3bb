// Frames per second of the software Direct3D as the viewer drives it: clear,
// draw one textured mesh through the render device, present to a window.
// The floor is clear + present alone. BM_LitMesh draws the same grid as a
// lit buffer (a colour per vertex, MODULATE2X) with one face in twenty
// double-sided, drawn either in a batch of their own that culls nothing or
// as each face twice, once each way round, both culled as the others.
// Ours run with the rasteriser on one thread and on two (rasterThreads:N).
//
// The peer: the identical frame (mesh, texture, camera, projection, culling,
// size) drawn by Mesa's software OpenGL rasteriser, llvmpipe, through OSMesa,
// on one rendering thread and on two. Mesa reads its thread count once per
// process, so each peer run is a child process of this program; the child
// also reports how many pixels of its picture agree with ours.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ColdRun.h"
#include "bench/LlvmpipePeer.h"
#include "geometry/Framing.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "platform/win32/MemoryWindow.h"
#include "render/dxBuffer.h"
#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{337, 377}, {1280, 720}};

constexpr int kGridSide = 32;  // 32 x 32 quads: 2,048 triangles
constexpr int kRasterThreads[] = {1, 2};
constexpr auto kCameraDistance = static_cast<float>(kEyeDistance);
constexpr float kFovY = std::numbers::pi_v<float> / 4;

// A device on an in-memory window, set up as the main window sets it up,
// drawing on rasterThreads threads (0: the device's default).
struct Viewer {
    explicit Viewer(Size size, int rasterThreads = 0) : window(size.width, size.height) {
        context.CreateDirect3D();
        softd3d::SetRasterThreads(rasterThreads);
        context.CreateDevice(&window, true, device);
        softd3d::SetRasterThreads(0);
        device->SetClearColor(255, 0, 255);
        device->SetProjection(0.1f, 3000.0f, static_cast<float>(size.width) / static_cast<float>(size.height), kFovY);
        device->SetEye(0.0f, 0.0f, kCameraDistance);
        device->SetTarget(0.0f, 0.0f, 0.0f);
    }

    MemoryWindow window;
    dxMain context;
    std::unique_ptr<dxDevice8> device;
};

// A gently waving square grid facing the camera, sized to cover a third of
// the view at the camera's distance.
std::unique_ptr<dxBufferTextura> MakeMesh(dxDevice8& device, IDirect3DTexture8* page, Size size) {
    const float viewHeight = 2.0f * kCameraDistance * std::tan(kFovY / 2);
    const float viewWidth = viewHeight * static_cast<float>(size.width) / static_cast<float>(size.height);
    const float side = std::sqrt(viewWidth * viewHeight / 3.0f);
    const float cell = side / kGridSide;
    auto corner = [&](int i, int j) {
        const float x = -side / 2 + static_cast<float>(i) * cell;
        const float y = -side / 2 + static_cast<float>(j) * cell;
        return std::array<float, 3>{x, y, 20.0f * std::sin(x * 0.02f) * std::cos(y * 0.02f)};
    };
    auto buffer = std::make_unique<dxBufferTextura>();
    for (int j = 0; j < kGridSide; ++j) {
        for (int i = 0; i < kGridSide; ++i) {
            auto quad = std::make_unique<dxCuadradoTex>(kPolygonTextured | kPolygonCullCounterClockwise);
            const float u0 = static_cast<float>(i) / kGridSide, u1 = static_cast<float>(i + 1) / kGridSide;
            const float v0 = static_cast<float>(j) / kGridSide, v1 = static_cast<float>(j + 1) / kGridSide;
            // Strip order 0, 1, 3, 2 of the outline (i, j) (i+1, j) (i+1, j+1) (i, j+1).
            quad->SetTextureCoords(page, u0, v0, u1, v0, u0, v1, u1, v1);
            for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                const auto p = corner(i + di, j + dj);
                quad->AddVertex(p[0], p[1], p[2]);
            }
            buffer->AddPolygon(std::move(quad));
        }
    }
    device.UploadBuffer(buffer.get());
    return buffer;
}

enum class DoubleSided { OwnBatch, Twice };

// MakeMesh's grid as lit quads, each corner's colour a shade of grey from
// its place (0x40 to 0xBF); every twentieth quad double-sided.
std::unique_ptr<dxBufferLuz> MakeLitMesh(dxDevice8& device, IDirect3DTexture8* page, Size size, DoubleSided drawn) {
    const float viewHeight = 2.0f * kCameraDistance * std::tan(kFovY / 2);
    const float viewWidth = viewHeight * static_cast<float>(size.width) / static_cast<float>(size.height);
    const float side = std::sqrt(viewWidth * viewHeight / 3.0f);
    const float cell = side / kGridSide;
    auto buffer = std::make_unique<dxBufferLuz>();
    auto addQuad = [&](int i, int j, int32_t flags, bool reversed) {
        auto quad = std::make_unique<dxCuadradoLuz>(flags);
        std::array<std::pair<int, int>, 4> corners = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};  // strip order
        if (reversed) {
            corners = {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}};
        }
        D3DCOLOR colours[4];
        float uv[4][2];
        for (int k = 0; k < 4; ++k) {
            const auto [di, dj] = corners[static_cast<size_t>(k)];
            const float x = -side / 2 + static_cast<float>(i + di) * cell;
            const float y = -side / 2 + static_cast<float>(j + dj) * cell;
            quad->AddVertex(x, y, 20.0f * std::sin(x * 0.02f) * std::cos(y * 0.02f));
            const uint32_t grey = 0x40u + static_cast<uint32_t>((i + di) * 2 + (j + dj)) % 0x80u;
            colours[k] = 0xFF000000u | grey * 0x010101u;
            uv[k][0] = static_cast<float>(i + di) / kGridSide;
            uv[k][1] = static_cast<float>(j + dj) / kGridSide;
        }
        quad->SetColours(colours);
        quad->SetTextureCoords(page, uv[0][0], uv[0][1], uv[1][0], uv[1][1], uv[2][0], uv[2][1], uv[3][0], uv[3][1]);
        buffer->AddPolygon(std::move(quad));
    };
    for (int j = 0; j < kGridSide; ++j) {
        for (int i = 0; i < kGridSide; ++i) {
            const bool doubleSided = (j * kGridSide + i) % 20 == 0;
            if (!doubleSided) {
                addQuad(i, j, kPolygonCullCounterClockwise, false);
            } else if (drawn == DoubleSided::OwnBatch) {
                addQuad(i, j, 0, false);
            } else {
                addQuad(i, j, kPolygonCullCounterClockwise, false);
                addQuad(i, j, kPolygonCullCounterClockwise, true);
            }
        }
    }
    device.UploadLitBuffer(buffer.get());
    return buffer;
}

std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> pixels(256 * 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            pixels[static_cast<size_t>(y * 256 + x)] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF);
        }
    }
    return pixels;
}

// CPU time of the whole process, every thread included (llvmpipe's, our
// rasteriser's helpers).
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames per second of a run of ours by the clock and by the CPU time of
// the whole process (the rasteriser's helper threads count).
class FrameClock {
public:
    void Report(benchmark::State& state) const {
        const double frames = static_cast<double>(state.iterations());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["fps"] = frames / seconds;
        state.counters["cpu_fps"] = frames / (ProcessCpuSeconds() - cpuStart);
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double cpuStart = ProcessCpuSeconds();
};

// Share of the last frame's pixels not left at the clear colour.
double CoveredShare(const MemoryWindow& window) {
    const auto& frame = window.Frame();
    size_t covered = 0;
    for (uint32_t pixel : frame) {
        covered += pixel != 0xFFFF00FFu ? 1 : 0;
    }
    return frame.empty() ? 0.0 : static_cast<double>(covered) / static_cast<double>(frame.size());
}

void TexturedMesh(benchmark::State& state, Size size, int rasterThreads) {
    Viewer viewer(size, rasterThreads);
    const std::vector<uint32_t> pixels = PagePixels();
    IDirect3DTexture8* page = viewer.device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data());
    std::unique_ptr<dxBufferTextura> mesh = MakeMesh(*viewer.device, page, size);
    const FrameClock clock;
    for (auto _ : state) {
        viewer.device->Clear(true);
        viewer.device->DrawBuffer(mesh.get(), 0);
        viewer.device->Present();
    }
    clock.Report(state);
    state.counters["triangles"] = 2.0 * kGridSide * kGridSide;
    state.counters["coverage"] = CoveredShare(viewer.window);
    mesh.reset();
    page->Release();
}

void LitMesh(benchmark::State& state, Size size, DoubleSided drawn, int rasterThreads) {
    Viewer viewer(size, rasterThreads);
    viewer.device->SetVertexLight(dxDevice8::VertexLight::Modulate2x);
    const std::vector<uint32_t> pixels = PagePixels();
    IDirect3DTexture8* page = viewer.device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data());
    std::unique_ptr<dxBufferLuz> mesh = MakeLitMesh(*viewer.device, page, size, drawn);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    const FrameClock clock;
    for (auto _ : state) {
        viewer.device->Clear(true);
        viewer.device->DrawLitBuffer(mesh.get(), world);
        viewer.device->Present();
    }
    clock.Report(state);
    state.counters["triangles"] = static_cast<double>(mesh->GetVertexCount() / 3);
    state.counters["coverage"] = CoveredShare(viewer.window);
    mesh.reset();
    page->Release();
}

void ClearPresent(benchmark::State& state, Size size) {
    Viewer viewer(size);
    for (auto _ : state) {
        viewer.device->Clear(true);
        viewer.device->Present();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}


#ifdef TR4_HAVE_OSMESA

constexpr const char* kMesaChildFlag = "--llvmpipe-child";
constexpr int kMesaThreadCounts[] = {0, 2};  // LP_NUM_THREADS: 0 draws on the calling thread

using llvmpipe_peer::Agreement;
using llvmpipe_peer::PeerFrame;
using llvmpipe_peer::PeerScene;

// The frame of TexturedMesh for the peer: the mesh's built records in
// drawing order, each quad's strip (a, b, c, d) as the triangles (a, b, c)
// and (c, b, d), as a strip draws them; the world is the identity.
PeerScene MeshPeerScene(Size size, const dxDevice8& device, const dxBufferTextura& mesh,
                        const std::vector<uint32_t>& page) {
    PeerScene scene;
    scene.width = size.width;
    scene.height = size.height;
    scene.view = device.GetView();
    scene.projection = device.GetProjection();
    scene.clearColour = device.GetClearColor();
    scene.pages.push_back({256, 256, page});
    const llvmpipe_peer::PeerBatch state{0, 0, 0, llvmpipe_peer::PeerCull::CounterClockwise, false,
                                         llvmpipe_peer::PeerLight::Texel};
    const auto* records = static_cast<const TexturedVertex*>(mesh.GetVertexData());
    auto corner = [](const TexturedVertex& r) { return llvmpipe_peer::PeerVertex{r.x, r.y, r.z, 0xFFFFFFFFu, r.u, r.v}; };
    size_t next = 0;
    for (int32_t i = 0; i < mesh.GetBuiltPolygonCount(); ++i) {
        const TexturedVertex* r = records + next;
        scene.Add(corner(r[0]), corner(r[1]), corner(r[2]), state);
        if (mesh.GetPolygonFlags(i) & kPolygonQuad) {
            scene.Add(corner(r[2]), corner(r[1]), corner(r[3]), state);
            next += 4;
        } else {
            next += 3;
        }
    }
    return scene;
}

// The child: draws the frame with llvmpipe for about a second and prints
// "seconds_per_frame cpu_seconds_per_frame agreement coverage".
int RunMesaChild(Size size) {
    Viewer viewer(size);
    const std::vector<uint32_t> pixels = PagePixels();
    IDirect3DTexture8* page = viewer.device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data());
    std::unique_ptr<dxBufferTextura> mesh = MakeMesh(*viewer.device, page, size);
    viewer.device->Clear(true);
    viewer.device->DrawBuffer(mesh.get(), 0);
    viewer.device->Present();
    const PeerScene scene = MeshPeerScene(size, *viewer.device, *mesh, pixels);
    PeerFrame mesa(scene);
    if (!mesa.Ready()) {
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20; ++i) {
        mesa.Draw();  // warm-up: shader compilation and thread start
    }
    int frames = 0;
    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    double seconds = 0.0;
    while (seconds < 1.0) {
        mesa.Draw();
        ++frames;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
    std::printf("%.9f %.9f %.6f %.6f\n", seconds / frames, cpuSeconds / frames,
                Agreement(viewer.window.Frame(), mesa.Pixels()), CoveredShare(viewer.window));
    mesh.reset();
    page->Release();
    return 0;
}

// Each iteration is one child run; its time per frame is the iteration time.
void MesaMesh(benchmark::State& state, Size size, int threads) {
    const std::string command = "LP_NUM_THREADS=" + std::to_string(threads) + " '" + cold_run::SelfPath() + "' " +
                                kMesaChildFlag + " " + std::to_string(size.width) + " " +
                                std::to_string(size.height);
    double agreement = 0.0;
    double coverage = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        double secondsPerFrame = 0.0;
        double cpuPerFrame = 0.0;
        if (!pipe ||
            std::fscanf(pipe.get(), "%lf %lf %lf %lf", &secondsPerFrame, &cpuPerFrame, &agreement, &coverage) != 4) {
            state.SkipWithError("the llvmpipe child failed");
            return;
        }
        state.SetIterationTime(secondsPerFrame);
        cpuSeconds += cpuPerFrame;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Frames per second of CPU time, all of the child's threads together.
    state.counters["cpu_fps"] = static_cast<double>(state.iterations()) / cpuSeconds;
    state.counters["agreement_pct"] = 100.0 * agreement;
    state.counters["coverage"] = coverage;
}

#endif  // TR4_HAVE_OSMESA

// Prints, per size, our frame rate against llvmpipe's on the same frame,
// from the median of repetitions when there are several: by the clock (what
// a user sees on a quiet machine) and by CPU time (frames per second of CPU,
// every thread counted, which a busy machine disturbs far less).
class PeerReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                Entry& entry = entries[run.run_name.function_name];
                if (median || !entry.fromMedian) {
                    const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                    entry = {unit / run.GetAdjustedRealTime(), unit / run.GetAdjustedCPUTime(), -1.0, median};
                    if (const auto cpu = run.counters.find("cpu_fps"); cpu != run.counters.end()) {
                        entry.cpuFps = cpu->second.value;  // a child's rate: the parent's CPU time says nothing
                    }
                    if (const auto agreement = run.counters.find("agreement_pct"); agreement != run.counters.end()) {
                        entry.agreementPct = agreement->second.value;
                    }
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        constexpr const char* kOurs = "BM_TexturedMesh/";
        constexpr const char* kPeer = "BM_LlvmpipeMesh/";
        constexpr const char* kThreads = "/rasterThreads:";
        for (const auto& [name, ours] : entries) {
            if (name.rfind(kOurs, 0) != 0) {
                continue;
            }
            const std::string run = name.substr(std::strlen(kOurs));  // size, then our thread count
            const std::string size = run.substr(0, run.find('/'));
            const std::string peerPrefix = kPeer + size + "/";
            double bestClockFps = 0.0;
            double bestCpuFps = 0.0;
            for (const auto& [peerName, peer] : entries) {
                if (peerName.rfind(peerPrefix, 0) == 0) {
                    std::printf(
                        "%s: ours %.0f fps by the clock, %.0f by CPU; llvmpipe %s %.0f / %.0f; ratios %.2f / %.2f; "
                        "pixels agreeing %.2f%%\n",
                        run.c_str(), ours.clockFps, ours.cpuFps, peerName.c_str() + peerPrefix.size(), peer.clockFps,
                        peer.cpuFps, ours.clockFps / peer.clockFps, ours.cpuFps / peer.cpuFps, peer.agreementPct);
                    bestClockFps = std::max(bestClockFps, peer.clockFps);
                    bestCpuFps = std::max(bestCpuFps, peer.cpuFps);
                }
            }
            if (bestClockFps > 0.0) {
                std::printf("%s: ours / llvmpipe's best = %.2f by the clock, %.2f by CPU%s\n", run.c_str(),
                            ours.clockFps / bestClockFps, ours.cpuFps / bestCpuFps,
                            size == "337x377" ? " (target 3.00 or more)" : " (target 2.00 or more)");
            }
            const std::string oneThread = kOurs + size + kThreads + "1";
            if (const auto single = entries.find(oneThread); single != entries.end() && name != oneThread) {
                std::printf("%s: ours against ours on one thread = %.2f by the clock, %.2f by CPU\n", run.c_str(),
                            ours.clockFps / single->second.clockFps, ours.cpuFps / single->second.cpuFps);
            }
        }
    }

private:
    struct Entry {
        double clockFps = 0.0;
        double cpuFps = 0.0;
        double agreementPct = -1.0;
        bool fromMedian = false;
    };
    std::map<std::string, Entry> entries;
};
}  // namespace

int main(int argc, char** argv) {
#ifdef TR4_HAVE_OSMESA
    if (argc == 4 && std::strcmp(argv[1], kMesaChildFlag) == 0) {
        return RunMesaChild({std::atoi(argv[2]), std::atoi(argv[3])});
    }
#endif
    for (const Size& size : kSizes) {
        const std::string suffix = "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
        for (const int threads : kRasterThreads) {
            const std::string threadSuffix = "/rasterThreads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(("BM_TexturedMesh" + suffix + threadSuffix).c_str(), TexturedMesh, size, threads)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
            for (const auto& [name, drawn] :
                 {std::pair{"ownBatch", DoubleSided::OwnBatch}, {"twice", DoubleSided::Twice}}) {
                benchmark::RegisterBenchmark(("BM_LitMesh" + suffix + "/doubleSided:" + name + threadSuffix).c_str(),
                                             LitMesh, size, drawn, threads)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
            }
        }
        benchmark::RegisterBenchmark(("BM_ClearPresent" + suffix).c_str(), ClearPresent, size)->Unit(benchmark::kMicrosecond);
#ifdef TR4_HAVE_OSMESA
        for (int threads : kMesaThreadCounts) {
            benchmark::RegisterBenchmark(("BM_LlvmpipeMesh" + suffix + "/threads:" + std::to_string(threads)).c_str(),
                                         MesaMesh, size, threads)
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime()
                ->Iterations(3);
        }
#endif
    }
    benchmark::Initialize(&argc, argv);
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
