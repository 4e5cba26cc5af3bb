// Frames per second of the software Direct3D as the viewer drives it: clear,
// draw one textured mesh through the render device, present to a window.
// The floor is clear + present alone. BM_LitMesh draws the same grid as a
// lit buffer (a colour per vertex, MODULATE2X) with one face in twenty
// double-sided, drawn either in a batch of their own that culls nothing or
// as each face twice, once each way round, both culled as the others.
// Ours run with the rasteriser on one thread and on two (rasterThreads:N);
// BM_LevelOverviewInTurns draws the level's overview on one and on two by
// turns, for a ratio of the two that a drifting host speed leaves alone.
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
#include <thread>
#include <utility>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchRoomLevel.h"
#include "bench/BenchStats.h"
#include "bench/ColdRun.h"
#include "bench/HostWork.h"
#include "bench/LlvmpipePeer.h"
#include "geometry/Framing.h"
#include "level/TexturePages.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "platform/win32/MemoryWindow.h"
#include "render/dxBuffer.h"
#include "render/dxBufferLuz.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"
#include "view/DrawnTriangles.h"
#include "view/LevelView.h"

namespace {

using bench_stats::Median;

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


// ---- The level: the seeded many-room level framed from outside, walked inside

constexpr Size kLevelSize = {1280, 720};

// The level opened as the Level window opens it, on a device drawing on
// rasterThreads threads (0: the device's default).
std::unique_ptr<bench_rooms::OpenedRoomLevel> OpenRoomLevel(int rasterThreads) {
    softd3d::SetRasterThreads(rasterThreads);
    auto opened = std::make_unique<bench_rooms::OpenedRoomLevel>(kLevelSize.width, kLevelSize.height);
    softd3d::SetRasterThreads(0);
    return opened;
}

LevelCamera Overview(const bench_rooms::OpenedRoomLevel& opened) {
    return bench_rooms::OverviewCamera(*opened.view, kLevelSize.width, kLevelSize.height);
}

// Every room of the set submitted, none culled.
LevelDrawOptions EveryRoom() {
    LevelDrawOptions options;
    options.culling = false;
    return options;
}

void LevelOverview(benchmark::State& state, int rasterThreads, bool culling) {
    const std::unique_ptr<bench_rooms::OpenedRoomLevel> opened = OpenRoomLevel(rasterThreads);
    if (!opened->Ready()) {
        state.SkipWithError("the room level did not open");
        return;
    }
    const LevelCamera camera = Overview(*opened);
    const LevelDrawOptions options = culling ? LevelDrawOptions{} : EveryRoom();
    LevelFrameStats drawn;
    const FrameClock clock;
    for (auto _ : state) {
        drawn = opened->Frame(camera, options);
    }
    clock.Report(state);
    state.counters["rooms"] = drawn.rooms;
    state.counters["triangles"] = static_cast<double>(drawn.triangles);
    state.counters["coverage"] = CoveredShare(opened->viewer.window);
}

// Each iteration draws the next pose of the path. fps is the median over
// the poses of each pose's median frame rate; fps_mean is frames over time;
// fps_slowest_pose is the slowest pose's median rate, the walk's dip.
void LevelInside(benchmark::State& state) {
    const std::unique_ptr<bench_rooms::OpenedRoomLevel> opened = OpenRoomLevel(0);
    if (!opened->Ready()) {
        state.SkipWithError("the room level did not open");
        return;
    }
    const std::vector<LevelCamera> path = bench_rooms::InsidePath(opened->scene, kLevelSize.width, kLevelSize.height);
    std::vector<std::vector<double>> seconds(path.size());
    std::size_t pose = 0;
    double rooms = 0.0;
    double triangles = 0.0;
    const FrameClock clock;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const LevelFrameStats drawn = opened->Frame(path[pose]);
        seconds[pose].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rooms += drawn.rooms;
        triangles += static_cast<double>(drawn.triangles);
        pose = (pose + 1) % path.size();
    }
    clock.Report(state);
    std::vector<double> poseRates;
    for (const std::vector<double>& times : seconds) {
        if (!times.empty()) {
            poseRates.push_back(1.0 / Median(times));
        }
    }
    state.counters["fps_mean"] = state.counters["fps"];
    state.counters["fps"] = Median(poseRates);
    state.counters["fps_slowest_pose"] = poseRates.empty() ? 0.0 : *std::min_element(poseRates.begin(), poseRates.end());
    const double frames = static_cast<double>(state.iterations());
    state.counters["rooms"] = rooms / frames;
    state.counters["triangles"] = triangles / frames;
}

// Seconds taken by frames of the overview, after one not timed that brings
// this level's buffers back into the caches.
double TimeFrames(bench_rooms::OpenedRoomLevel& opened, const LevelCamera& camera, int frames) {
    benchmark::DoNotOptimize(opened.Frame(camera));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        benchmark::DoNotOptimize(opened.Frame(camera));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The overview drawn on one thread and on two by turns of a few frames
// each, so that both meet the same minutes of a host whose speed drifts
// (the separate runs above can be a minute and twice the speed apart).
// two_over_one is the median over the turns of one thread's time over two
// threads'. For a yardstick, each turn also times host_work on one thread
// and on two: host_compute_two_over_one is the same ratio for work that only
// computes, host_random_two_over_one for reads and writes at random over
// 16 MB per thread, what the host gave a second thread in those minutes.
// When the host's memory is shared out badly, the second falls, and two
// threads drawing (whose texels and filed triangles outgrow their caches)
// lose with it.
class HostYardstick {
public:
    // Two threads' rate over one thread's.
    double ComputeTwoOverOne() const {
        constexpr int64_t kSteps = 1 << 19;  // some 3 to 5 ms on one thread
        return TwoOverOne([](int) { host_work::Compute(kSteps); });
    }
    double RandomTwoOverOne() {
        constexpr int64_t kAccesses = 2'000'000;  // some 10 to 20 ms on one thread
        return TwoOverOne([this](int thread) { random[static_cast<std::size_t>(thread)].Run(kAccesses); });
    }

private:
    template <class Work>
    static double TwoOverOne(Work work) {
        auto seconds = [](auto&& timed) {
            const auto start = std::chrono::steady_clock::now();
            timed();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        const double one = seconds([&] { work(0); });
        const double two = seconds([&] {
            std::thread other([&] { work(1); });
            work(0);
            other.join();
        });
        return 2.0 * one / two;
    }

    std::array<host_work::RandomAccess, 2> random = {host_work::RandomAccess(16 << 20, 1),
                                                     host_work::RandomAccess(16 << 20, 2)};
};

void LevelOverviewInTurns(benchmark::State& state) {
    constexpr int kTurnFrames = 8;
    const std::unique_ptr<bench_rooms::OpenedRoomLevel> one = OpenRoomLevel(1);
    const std::unique_ptr<bench_rooms::OpenedRoomLevel> two = OpenRoomLevel(2);
    if (!one->Ready() || !two->Ready()) {
        state.SkipWithError("the room level did not open");
        return;
    }
    const LevelCamera camera = Overview(*one);
    std::vector<double> ratios;
    HostYardstick host;
    std::vector<double> hostCompute;
    std::vector<double> hostRandom;
    double oneSeconds = 0.0;
    double twoSeconds = 0.0;
    for (auto _ : state) {
        const double oneTurn = TimeFrames(*one, camera, kTurnFrames);
        const double twoTurn = TimeFrames(*two, camera, kTurnFrames);
        oneSeconds += oneTurn;
        twoSeconds += twoTurn;
        ratios.push_back(oneTurn / twoTurn);
        state.PauseTiming();
        hostCompute.push_back(host.ComputeTwoOverOne());
        hostRandom.push_back(host.RandomTwoOverOne());
        state.ResumeTiming();
    }
    const double frames = kTurnFrames * static_cast<double>(state.iterations());
    state.counters["fps_one"] = frames / oneSeconds;
    state.counters["fps_two"] = frames / twoSeconds;
    state.counters["two_over_one"] = Median(ratios);
    state.counters["host_compute_two_over_one"] = Median(hostCompute);
    state.counters["host_random_two_over_one"] = Median(hostRandom);
}

// ---- Opening the level up to its first overview frame, in a fresh process
//
// The child opens the level file as the Level window does (level, object
// library, scene, view with its room buffers) and draws the first overview
// frame, or only reads and inflates the file's four chunks; it prints the
// step's time and the peak of its resident set during the step.

constexpr const char* kOpenChildFlag = "--level-open-child";

int RunOpenChild(const std::string& what, const char* path) {
    using Clock = std::chrono::steady_clock;
    cold_run::ChunkStreams chunks;
    std::unique_ptr<Viewer> viewer;
    if (what == "inflate") {
        if (!cold_run::ReadStreams(path, chunks)) {
            return 1;
        }
    } else {
        viewer = std::make_unique<Viewer>(kLevelSize);
    }
    const long baseKiB = cold_run::StatusKiB("VmRSS");
    cold_run::ResetPeakResident();
    const Clock::time_point start = Clock::now();
    auto level = std::make_unique<trLevel>();
    std::optional<OpenedLevel> opened;
    std::unique_ptr<ObjectLibrary> objects;
    LevelScene scene;
    std::unique_ptr<LevelView> view;
    if (viewer) {
        opened = OpenLevel(path, *level, viewer->device.get(), PageDepth::Bits32);
        if (!opened) {
            return 1;
        }
        objects = std::make_unique<ObjectLibrary>(*level);
        scene = BuildLevelScene(*level, *objects);
        view = std::make_unique<LevelView>(*viewer->device, scene, opened->textures.get(), opened->meshList.get(),
                                           *objects);
        viewer->device->Clear(true);
        view->Draw(bench_rooms::OverviewCamera(*view, kLevelSize.width, kLevelSize.height), {});
        viewer->device->Present();
    } else {
        cold_run::InflateChunks(chunks.inflatedSize, chunks.streams);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.6f %ld\n", ms, cold_run::StatusKiB("VmHWM") - baseKiB);
    return 0;
}

// Each iteration is one child run; its step's time is the iteration time,
// its peak resident set a counter.
void LevelOpen(benchmark::State& state, const char* what) {
    const std::string command = "'" + cold_run::SelfPath() + "' " + kOpenChildFlag + " " + what + " '" +
                                bench_rooms::TheRoomLevel().path() + "'";
    double peakKiB = 0.0;
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        double ms = 0.0;
        double kiB = 0.0;
        if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &ms, &kiB) != 2) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        peakKiB += kiB;
    }
    state.counters["peak_MiB"] = peakKiB / 1024.0 / static_cast<double>(state.iterations());
}

#ifdef TR4_HAVE_OSMESA

constexpr const char* kMesaChildFlag = "--llvmpipe-child";
constexpr int kMesaThreadCounts[] = {0, 2};  // LP_NUM_THREADS: 0 draws on the calling thread

using llvmpipe_peer::Agreement;
using llvmpipe_peer::PeerFrame;
using llvmpipe_peer::PeerScene;

// A scene for the peer of a frame of the given size under the device's
// camera and clear colour, with nothing in it yet.
PeerScene EmptyScene(Size size, const dxDevice8& device) {
    PeerScene scene;
    scene.width = size.width;
    scene.height = size.height;
    scene.view = device.GetView();
    scene.projection = device.GetProjection();
    scene.clearColour = device.GetClearColor();
    return scene;
}

// The frame of TexturedMesh for the peer: the mesh's built records in
// drawing order, each quad's strip (a, b, c, d) as the triangles (a, b, c)
// and (c, b, d), as a strip draws them; the world is the identity.
PeerScene MeshPeerScene(Size size, const dxDevice8& device, const dxBufferTextura& mesh,
                        const std::vector<uint32_t>& page) {
    PeerScene scene = EmptyScene(size, device);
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

// Draws the scene with llvmpipe for about a second and prints
// "seconds_per_frame cpu_seconds_per_frame agreement coverage triangles",
// the agreement with our frame in the window.
int TimePeer(const PeerScene& scene, const MemoryWindow& ours) {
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
    std::printf("%.9f %.9f %.6f %.6f %zu\n", seconds / frames, cpuSeconds / frames,
                Agreement(ours.Frame(), mesa.Pixels()), CoveredShare(ours), scene.Triangles());
    return 0;
}

// The child of a mesh frame's peer.
int RunMeshPeerChild(Size size) {
    Viewer viewer(size);
    const std::vector<uint32_t> pixels = PagePixels();
    IDirect3DTexture8* page = viewer.device->CreateTexture(256, 256, D3DFMT_A8R8G8B8, pixels.data());
    std::unique_ptr<dxBufferTextura> mesh = MakeMesh(*viewer.device, page, size);
    viewer.device->Clear(true);
    viewer.device->DrawBuffer(mesh.get(), 0);
    viewer.device->Present();
    const int result = TimePeer(MeshPeerScene(size, *viewer.device, *mesh, pixels), viewer.window);
    mesh.reset();
    page->Release();
    return result;
}

// Each iteration is one child run, started with the arguments after the
// peer flag; its time per frame is the iteration time.
void RunPeerChildren(benchmark::State& state, const std::string& arguments, int threads) {
    const std::string command = "LP_NUM_THREADS=" + std::to_string(threads) + " '" + cold_run::SelfPath() + "' " +
                                kMesaChildFlag + " " + arguments;
    double agreement = 0.0;
    double coverage = 0.0;
    double triangles = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        double secondsPerFrame = 0.0;
        double cpuPerFrame = 0.0;
        if (!pipe || std::fscanf(pipe.get(), "%lf %lf %lf %lf %lf", &secondsPerFrame, &cpuPerFrame, &agreement,
                                 &coverage, &triangles) != 5) {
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
    state.counters["triangles"] = triangles;
}

// The texels of a page as the device holds them (level 0, 32 bits a
// texel); none for another format.
llvmpipe_peer::PeerPage PageTexels(IDirect3DTexture8* texture) {
    D3DSURFACE_DESC description{};
    if (FAILED(texture->GetLevelDesc(0, &description)) ||
        (description.Format != D3DFMT_A8R8G8B8 && description.Format != D3DFMT_X8R8G8B8)) {
        return {};
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        return {};
    }
    llvmpipe_peer::PeerPage page{static_cast<int>(description.Width), static_cast<int>(description.Height), {}};
    const uint32_t opaque = description.Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    for (UINT y = 0; y < description.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < description.Width; ++x) {
            page.texels.push_back(row[x] | opaque);
        }
    }
    texture->UnlockRect(0);
    return page;
}

// The triangles a level frame hands our device, for the peer, under the
// device's camera and cut-out setting.
PeerScene LevelPeerScene(const dxDevice8& device, const std::vector<DrawnTriangle>& triangles) {
    PeerScene scene = EmptyScene(kLevelSize, device);
    std::map<IDirect3DTexture8*, int> pages;
    auto pageOf = [&](IDirect3DTexture8* texture) {
        const auto [found, added] = pages.try_emplace(texture, -1);
        if (added) {
            llvmpipe_peer::PeerPage page = PageTexels(texture);
            if (!page.texels.empty()) {
                found->second = static_cast<int>(scene.pages.size());
                scene.pages.push_back(std::move(page));
            }
        }
        return found->second;
    };
    constexpr llvmpipe_peer::PeerLight kLights[] = {llvmpipe_peer::PeerLight::Texel, llvmpipe_peer::PeerLight::Modulate,
                                                    llvmpipe_peer::PeerLight::Modulate2x};
    for (const DrawnTriangle& triangle : triangles) {
        const bool textured = (triangle.flags & kPolygonTextured) != 0 && triangle.page != nullptr;
        llvmpipe_peer::PeerBatch state;
        state.page = textured ? pageOf(triangle.page) : -1;
        state.cull = (triangle.flags & kPolygonCullCounterClockwise) ? llvmpipe_peer::PeerCull::CounterClockwise
                     : (triangle.flags & kPolygonCullClockwise)     ? llvmpipe_peer::PeerCull::Clockwise
                                                                    : llvmpipe_peer::PeerCull::None;
        state.alphaTested = device.Cutouts() && (triangle.flags & kPolygonAlphaTested) != 0;
        state.light = kLights[static_cast<std::size_t>(triangle.light)];
        std::array<llvmpipe_peer::PeerVertex, 3> corners;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const LitVertex& c = triangle.corners[i];
            corners[i] = {c.x, c.y, c.z, c.colour, c.u, c.v};
        }
        scene.Add(corners[0], corners[1], corners[2], state);
    }
    return scene;
}

// The child of a level overview's peer: the triangles our overview frame
// hands the device (or every room's, none culled), compared with our
// overview frame.
int RunLevelPeerChild(bool everyRoom) {
    bench_rooms::OpenedRoomLevel opened(kLevelSize.width, kLevelSize.height);
    if (!opened.Ready()) {
        return 1;
    }
    const LevelCamera camera = Overview(opened);
    const LevelDrawOptions options = everyRoom ? EveryRoom() : LevelDrawOptions{};
    opened.Frame(camera, options);
    const PeerScene scene =
        LevelPeerScene(opened.Device(), DrawnTriangles(*opened.view, opened.view->Plan(camera, options), options));
    if (everyRoom) {
        opened.Frame(camera);
    }
    return TimePeer(scene, opened.viewer.window);
}

void MesaLevelOverview(benchmark::State& state, bool everyRoom, int threads) {
    RunPeerChildren(state, everyRoom ? "level every-room" : "level overview", threads);
}

void MesaMesh(benchmark::State& state, Size size, int threads) {
    RunPeerChildren(state, "mesh " + std::to_string(size.width) + " " + std::to_string(size.height), threads);
}

#endif  // TR4_HAVE_OSMESA

// Prints our frame rates against llvmpipe's on the same triangles, and
// against the targets, from the median of repetitions when there are
// several: by the clock (what a user sees on a quiet machine) and by CPU
// time (frames per second of CPU, every thread counted, which a busy
// machine disturbs far less).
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
                    auto counter = [&run](const char* name, double& value) {
                        if (const auto found = run.counters.find(name); found != run.counters.end()) {
                            value = found->second.value;
                        }
                    };
                    counter("fps", entry.clockFps);
                    counter("cpu_fps", entry.cpuFps);  // a child's rate: the parent's CPU time says nothing
                    counter("agreement_pct", entry.agreementPct);
                    counter("peak_MiB", entry.peakMiB);
                    counter("two_over_one", entry.twoOverOne);
                    counter("fps_slowest_pose", entry.slowestPoseFps);
                    counter("host_compute_two_over_one", entry.hostComputeTwoOverOne);
                    counter("host_random_two_over_one", entry.hostRandomTwoOverOne);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        Compare("BM_TexturedMesh/", "BM_LlvmpipeMesh/", 0.0);
        Compare("BM_LevelOverview/", "BM_LlvmpipeLevelOverview/", 1.7);
        for (const auto& [name, entry] : entries) {
            if (name.rfind("BM_LevelOverview/", 0) == 0) {
                PrintRate(name, entry, 60.0);
            } else if (name.rfind("BM_LevelInside/", 0) == 0) {
                PrintRate(name + " (median over the path)", entry, 200.0);
                std::printf("%s: the slowest pose %.0f fps by the clock (its median frame)\n", name.c_str(),
                            entry.slowestPoseFps);
            } else if (name.rfind("BM_LlvmpipeLevelOverviewAllRooms/", 0) == 0) {
                PrintEveryRoomPeer(name, entry);
            } else if (name.rfind("BM_LevelOverviewInTurns/", 0) == 0) {
                std::printf("%s: two threads against one, by turns = %.2f by the clock (target 1.70 or more); "
                            "the host's own in the same turns: %.2f computing, %.2f at random in memory\n",
                            name.c_str(), entry.twoOverOne, entry.hostComputeTwoOverOne, entry.hostRandomTwoOverOne);
            }
        }
        PrintOpen();
    }

private:
    struct Entry {
        double clockFps = 0.0;
        double cpuFps = 0.0;
        double agreementPct = -1.0;
        bool fromMedian = false;
        double peakMiB = 0.0;
        double twoOverOne = 0.0;
        double slowestPoseFps = 0.0;
        double hostComputeTwoOverOne = 0.0;
        double hostRandomTwoOverOne = 0.0;
    };

    // Each run of ours (name: prefix, size, then /rasterThreads:N) against
    // every peer run of its size and the peer's best; and, with a target
    // for it, against ours on one thread.
    void Compare(const std::string& oursPrefix, const std::string& peerPrefix, double threadsTarget) const {
        constexpr const char* kThreads = "/rasterThreads:";
        for (const auto& [name, ours] : entries) {
            if (name.rfind(oursPrefix, 0) != 0) {
                continue;
            }
            const std::string run = name.substr(oursPrefix.size());  // size, then our thread count
            const std::string size = run.substr(0, run.find('/'));
            const std::string peerOfSize = peerPrefix + size + "/";
            double bestClockFps = 0.0;
            double bestCpuFps = 0.0;
            for (const auto& [peerName, peer] : entries) {
                if (peerName.rfind(peerOfSize, 0) == 0) {
                    std::printf(
                        "%s%s: ours %.0f fps by the clock, %.0f by CPU; llvmpipe %s %.0f / %.0f; ratios %.2f / %.2f; "
                        "pixels agreeing %.2f%%\n",
                        oursPrefix.c_str(), run.c_str(), ours.clockFps, ours.cpuFps,
                        peerName.c_str() + peerOfSize.size(), peer.clockFps, peer.cpuFps, ours.clockFps / peer.clockFps,
                        ours.cpuFps / peer.cpuFps, peer.agreementPct);
                    bestClockFps = std::max(bestClockFps, peer.clockFps);
                    bestCpuFps = std::max(bestCpuFps, peer.cpuFps);
                }
            }
            if (bestClockFps > 0.0) {
                std::printf("%s%s: ours / llvmpipe's best = %.2f by the clock, %.2f by CPU%s\n", oursPrefix.c_str(),
                            run.c_str(), ours.clockFps / bestClockFps, ours.cpuFps / bestCpuFps,
                            size == "337x377" ? " (target 3.00 or more)" : " (target 2.00 or more)");
            }
            const std::string oneThread = oursPrefix + size + kThreads + "1";
            if (const auto single = entries.find(oneThread); single != entries.end() && name != oneThread) {
                std::printf("%s%s: ours against ours on one thread = %.2f by the clock, %.2f by CPU", oursPrefix.c_str(),
                            run.c_str(), ours.clockFps / single->second.clockFps, ours.cpuFps / single->second.cpuFps);
                std::printf(threadsTarget > 0.0 ? " (target %.2f or more)\n" : "\n", threadsTarget);
            }
        }
    }

    // The open up to the first overview frame against inflating the chunks,
    // and its peak resident set against 2 x (inflated bytes + 32-bit pages).
    void PrintOpen() const {
        const auto open = entries.find("BM_LevelOpenToOverview");
        const auto inflate = entries.find("BM_LevelInflate");
        if (open == entries.end() || inflate == entries.end()) {
            return;
        }
        std::printf("open to the first overview frame / inflate: %.0f ms / %.0f ms = %.2f (target 1.50 or less)\n",
                    1000.0 / open->second.clockFps, 1000.0 / inflate->second.clockFps,
                    inflate->second.clockFps / open->second.clockFps);
        cold_run::ChunkStreams chunks;
        if (!cold_run::ReadStreams(bench_rooms::TheRoomLevel().c_str(), chunks)) {
            return;
        }
        constexpr double kMiB = 1024.0 * 1024.0;
        double inflated = 0.0;
        for (const uint32_t size : chunks.inflatedSize) {
            inflated += size;
        }
        // One 32-bit page per whole 256 x 256 tile of the 32-bit block.
        const double pages = static_cast<double>(chunks.inflatedSize[0] / kPageBytes32 * kPageBytes32);
        std::printf("peak resident set of the open: %.1f MiB (target 2 x (inflated %.1f MiB + pages %.1f MiB) = %.1f MiB)\n",
                    open->second.peakMiB, inflated / kMiB, pages / kMiB, 2.0 * (inflated + pages) / kMiB);
    }

    static void PrintRate(const std::string& name, const Entry& entry, double target) {
        std::printf("%s: %.0f fps by the clock, %.0f by CPU (target %.0f or more)\n", name.c_str(), entry.clockFps,
                    entry.cpuFps, target);
    }

    // The peer drawing every room, as a plain viewer would, against our
    // culled overview on two threads.
    void PrintEveryRoomPeer(const std::string& name, const Entry& peer) const {
        std::printf("%s: %.0f fps by the clock, %.0f by CPU; pixels agreeing with our culled frame %.2f%%",
                    name.c_str(), peer.clockFps, peer.cpuFps, peer.agreementPct);
        const std::string size = name.substr(std::strlen("BM_LlvmpipeLevelOverviewAllRooms/"));
        const auto ours = entries.find("BM_LevelOverview/" + size.substr(0, size.find('/')) + "/rasterThreads:2");
        if (ours != entries.end()) {
            std::printf("; ours culled on two threads / it = %.2f by the clock, %.2f by CPU", ours->second.clockFps / peer.clockFps,
                        ours->second.cpuFps / peer.cpuFps);
        }
        std::printf("\n");
    }

    std::map<std::string, Entry> entries;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kOpenChildFlag) == 0) {
        return RunOpenChild(argv[2], argv[3]);
    }
#ifdef TR4_HAVE_OSMESA
    if (argc == 5 && std::strcmp(argv[1], kMesaChildFlag) == 0 && std::strcmp(argv[2], "mesh") == 0) {
        return RunMeshPeerChild({std::atoi(argv[3]), std::atoi(argv[4])});
    }
    if (argc == 4 && std::strcmp(argv[1], kMesaChildFlag) == 0 && std::strcmp(argv[2], "level") == 0) {
        return RunLevelPeerChild(std::strcmp(argv[3], "every-room") == 0);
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
    const std::string levelSize = "/" + std::to_string(kLevelSize.width) + "x" + std::to_string(kLevelSize.height);
    for (const int threads : kRasterThreads) {
        benchmark::RegisterBenchmark(("BM_LevelOverview" + levelSize + "/rasterThreads:" + std::to_string(threads)).c_str(),
                                     LevelOverview, threads, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark(("BM_LevelOverviewAllRooms" + levelSize + "/rasterThreads:2").c_str(), LevelOverview, 2,
                                 false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_LevelInside" + levelSize).c_str(), LevelInside)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5 * bench_rooms::kInsidePoses);
    benchmark::RegisterBenchmark(("BM_LevelOverviewInTurns" + levelSize).c_str(), LevelOverviewInTurns)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20);
    for (const auto& [name, what] : {std::pair{"BM_LevelOpenToOverview", "open"}, {"BM_LevelInflate", "inflate"}}) {
        benchmark::RegisterBenchmark(name, LevelOpen, what)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    }
#ifdef TR4_HAVE_OSMESA
    for (const int threads : kMesaThreadCounts) {
        for (const auto& [name, everyRoom] : {std::pair{"BM_LlvmpipeLevelOverview", false}, {"BM_LlvmpipeLevelOverviewAllRooms", true}}) {
            benchmark::RegisterBenchmark((name + levelSize + "/threads:" + std::to_string(threads)).c_str(),
                                         MesaLevelOverview, everyRoom, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
#endif
    benchmark::Initialize(&argc, argv);
    PeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
