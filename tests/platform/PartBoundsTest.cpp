// BalancedBounds moves the cuts between the threads' parts of a frame
// towards equal drawing times, halfway at a time, and never below the
// fewest rows a part may have.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/d3d8/PartBounds.h"

namespace softd3d {
namespace {

struct BoundsCase {
    const char* what;
    std::vector<int64_t> bounds;
    std::vector<double> seconds;
    int64_t minRows;
    std::vector<int64_t> expected;
};

TEST(PartBounds, CutsMoveHalfwayTowardsEqualTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<BoundsCase> cases = {
        {"equal times keep the cuts", {0, 360, 720}, {5.0, 5.0}, 16, {0, 360, 720}},
        // Top part three times as slow: equal time at row 240, halfway is 300.
        {"a slow top part gives rows away", {0, 360, 720}, {3.0, 1.0}, 16, {0, 300, 720}},
        // Bottom part three times as slow: equal time at row 480, halfway is 420.
        {"a slow bottom part gives rows away", {0, 360, 720}, {1.0, 3.0}, 16, {0, 420, 720}},
        // Four parts, the second holding all the work: equal times at rows
        // 125, 150 and 175, so the cuts close in on its rows.
        {"four parts", {0, 100, 200, 300, 400}, {0.0, 4.0, 0.0, 0.0}, 1, {0, 113, 175, 238, 400}},
        // Equal time at row 710; halfway is 705, one row too many for the
        // busy part's fewest.
        {"a busy part keeps its fewest rows", {0, 700, 720}, {0.0, 1.0}, 16, {0, 704, 720}},
        {"no time says nothing", {0, 360, 720}, {0.0, 0.0}, 16, {0, 360, 720}},
        {"a time that is not a number says nothing", {0, 360, 720}, {nan, 1.0}, 16, {0, 360, 720}},
        {"a negative time says nothing", {0, 360, 720}, {-1.0, 1.0}, 16, {0, 360, 720}},
        {"times that do not fit the parts", {0, 360, 720}, {1.0}, 16, {0, 360, 720}},
        {"too few rows for the parts", {0, 10, 20}, {1.0, 3.0}, 16, {0, 10, 20}},
    };
    for (const BoundsCase& c : cases) {
        EXPECT_EQ(BalancedBounds(c.bounds, c.seconds, c.minRows), c.expected) << c.what;
    }
}

TEST(PartBounds, RepeatedFramesSettleWhereTheTimesAreEqual) {
    // The top 180 rows cost four times as much a row as the other 540: the
    // halves of the time meet at row 157.5.
    auto timeOf = [](int64_t from, int64_t to) {
        auto cost = [](int64_t row) { return row <= 180 ? 4.0 * row : 720.0 + (row - 180); };
        return cost(to) - cost(from);
    };
    std::vector<int64_t> bounds = {0, 360, 720};
    for (int frame = 0; frame < 30; ++frame) {
        bounds = BalancedBounds(bounds, {timeOf(bounds[0], bounds[1]), timeOf(bounds[1], bounds[2])}, 16);
    }
    EXPECT_NEAR(static_cast<double>(bounds[1]), 157.5, 1.0);
}

}  // namespace
}  // namespace softd3d
