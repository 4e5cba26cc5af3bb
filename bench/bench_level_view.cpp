// The level view's own costs on the seeded many-room level, apart from
// drawing: building and uploading its room buffers once per level, and
// choosing what a frame draws (culling by portals from inside, by the view
// frustum from outside), which runs every frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRoomLevel.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

bench_rooms::OpenedRoomLevel& TheOpenedLevel() {
    static bench_rooms::OpenedRoomLevel opened(kWidth, kHeight);
    return opened;
}

void BM_LevelViewBuild(benchmark::State& state) {
    bench_rooms::OpenedRoomLevel& opened = TheOpenedLevel();
    if (!opened.Ready()) {
        state.SkipWithError("the room level did not open");
        return;
    }
    for (auto _ : state) {
        LevelView view(opened.Device(), opened.scene, opened.opened->textures.get(), opened.opened->meshList.get(),
                       *opened.objects);
        benchmark::DoNotOptimize(view.RoomBuffer(0));
    }
    state.counters["rooms"] = static_cast<double>(opened.scene.rooms.size());
}

// arg 0: the overview from outside (frustum); 1: the path inside (portals).
void BM_LevelPlan(benchmark::State& state) {
    bench_rooms::OpenedRoomLevel& opened = TheOpenedLevel();
    if (!opened.Ready()) {
        state.SkipWithError("the room level did not open");
        return;
    }
    const std::vector<LevelCamera> cameras =
        state.range(0) == 0 ? std::vector{bench_rooms::OverviewCamera(*opened.view, kWidth, kHeight)}
                            : bench_rooms::InsidePath(opened.scene, kWidth, kHeight);
    std::size_t pose = 0;
    double rooms = 0.0;
    for (auto _ : state) {
        const LevelDrawList list = opened.view->Plan(cameras[pose], {});
        rooms += static_cast<double>(list.rooms.size());
        pose = (pose + 1) % cameras.size();
    }
    state.counters["rooms_planned"] = rooms / static_cast<double>(state.iterations());
    state.counters["rooms_in_set"] = static_cast<double>(opened.scene.defaultRooms.size());
}

BENCHMARK(BM_LevelViewBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelPlan)->ArgName("inside")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
