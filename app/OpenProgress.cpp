#include "app/OpenProgress.h"

#include <algorithm>
#include <utility>

namespace {

// Where each step starts and ends on the bar, in the order of the open: the
// buffers take the longest (uploads and first touches of fresh memory),
// then the inflating.
struct StepShare {
    int from;
    int to;
};
constexpr StepShare kShares[] = {
    {0, 35},    // Inflate
    {35, 40},   // MeshList
    {40, 55},   // Pages
    {55, 100},  // Buffers
};

}  // namespace

OpenProgress::OpenProgress(std::function<void(int percent)> showPercent) : show(std::move(showPercent)) {
    Show(0);
}

void OpenProgress::Report(OpenStep step, std::size_t done, std::size_t total) {
    const StepShare& share = kShares[static_cast<int>(step)];
    const std::size_t part = total == 0 ? 1 : std::min(done, total);
    const std::size_t whole = total == 0 ? 1 : total;
    Show(share.from + static_cast<int>((share.to - share.from) * part / whole));
}

StepProgress OpenProgress::ForStep(OpenStep step) {
    return [this, step](std::size_t done, std::size_t total) { Report(step, done, total); };
}

void OpenProgress::Finish() { Show(100); }

// Only changes are shown, and the bar never goes back during an open.
void OpenProgress::Show(int percent) {
    if (percent <= shown) {
        return;
    }
    shown = percent;
    if (show) {
        show(percent);
    }
}
