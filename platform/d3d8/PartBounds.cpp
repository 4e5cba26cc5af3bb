/*
 * Moves the cuts between a frame's parts towards an even share of drawing time. Usable first
 * checks that the bounds and times fit together. BalancedBounds then asks RowAtTime for the row
 * where each k-th share of the total time is reached, and moves each inner cut halfway there.
 * Last, it pushes the cuts apart so that every part keeps minRows rows.
 */
#include "platform/d3d8/PartBounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace softd3d {
namespace {

// The row at which the time spent from row bounds.front() on reaches
// target, each part's seconds spread evenly over its rows.
double RowAtTime(const std::vector<int64_t>& bounds, const std::vector<double>& seconds, double target) {
    double before = 0.0;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        // A part with no time is stepped over, so the share below never divides by zero.
        if (seconds[i] > 0.0 && before + seconds[i] >= target) {
            const double share = (target - before) / seconds[i];
            return static_cast<double>(bounds[i]) + share * static_cast<double>(bounds[i + 1] - bounds[i]);
        }
        before += seconds[i];
    }
    // Reached only when target is above the summed seconds, as float rounding of the last share
    // can make it.
    return static_cast<double>(bounds.back());
}

bool Usable(const std::vector<int64_t>& bounds, const std::vector<double>& seconds, int64_t minRows) {
    if (seconds.empty() || bounds.size() != seconds.size() + 1 || minRows < 1) {
        return false;
    }
    const auto parts = static_cast<int64_t>(seconds.size());
    // Unsorted bounds would give parts negative rows, which the interpolation cannot handle.
    if (bounds.back() - bounds.front() < parts * minRows || !std::is_sorted(bounds.begin(), bounds.end())) {
        return false;
    }
    double total = 0.0;
    for (const double part : seconds) {
        if (!std::isfinite(part) || part < 0.0) {
            return false;
        }
        total += part;
    }
    return total > 0.0;
}

}  // namespace

std::vector<int64_t> BalancedBounds(const std::vector<int64_t>& bounds, const std::vector<double>& seconds,
                                    int64_t minRows) {
    if (!Usable(bounds, seconds, minRows)) {
        return bounds;
    }
    double total = 0.0;
    for (const double part : seconds) {
        total += part;
    }
    const std::size_t parts = seconds.size();
    std::vector<int64_t> balanced = bounds;
    for (std::size_t k = 1; k < parts; ++k) {
        const double ideal = RowAtTime(bounds, seconds, total * static_cast<double>(k) / static_cast<double>(parts));
        // Example: bounds {0, 100, 200} and seconds {3, 1} give a target of 2 and an ideal row of
        // 66.67, so the cut moves to llround(83.33) = 83.
        balanced[k] = std::llround((static_cast<double>(bounds[k]) + ideal) / 2.0);
    }
    // Every part at least minRows: pushed down from the top, then up from the bottom.
    for (std::size_t k = 1; k < parts; ++k) {
        balanced[k] = std::max(balanced[k], balanced[k - 1] + minRows);
    }
    // Usable ensured at least parts × minRows rows, so this upward pass keeps the gaps the
    // downward one made.
    for (std::size_t k = parts - 1; k >= 1; --k) {
        balanced[k] = std::min(balanced[k], balanced[k + 1] - minRows);
    }
    return balanced;
}

}  // namespace softd3d
