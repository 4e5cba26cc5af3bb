// The viewer's spin, shared by the window and tr4mesh render: the float32
// sums of 0.001 for the first million frames, and then a steady turn however
// long the window stays open.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/ViewerFrame.h"

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;

TEST(ViewerSpinTest, TheFirstMillionFramesAreTheFloat32SumsOfOneThousandth) {
    float angle = 0.0f;
    float sum = 0.0f;
    for (int frame = 1; frame <= 1'000'000; ++frame) {
        angle = AdvanceSpin(angle);
        sum = static_cast<float>(sum + 0.001);
        ASSERT_EQ(angle, sum) << "frame " << frame;
    }
    // The sum keeps growing past 2 pi: a million frames are about 1000 radians.
    EXPECT_NEAR(angle, 1000.0f, 10.0f);
}

// Each frame turns the mesh by about 0.001 radians (the float32 step near
// 1000 radians is 0.000977), measured modulo whole turns so that bringing the
// angle back counts as no jump. A float32 angle left growing turns at twice
// the speed past 16,384 radians and stops past 32,768.
TEST(ViewerSpinTest, EveryFrameTurnsByAboutOneThousandthHoweverLongTheWindowIsOpen) {
    struct Run {
        float start;
        int frames;
    };
    const Run runs[] = {{16384.0f, 1000}, {32768.0f, 1000}, {0.0f, 1'100'000}, {1000.0f, 2'000'000}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.start);
        float angle = run.start;
        bool turnedBack = false;
        for (int frame = 0; frame < run.frames; ++frame) {
            const float next = AdvanceSpin(angle);
            const double turned = std::remainder(double{next} - double{angle}, kTurn);
            ASSERT_GE(turned, 0.00095) << "frame " << frame << " from " << angle << " to " << next;
            ASSERT_LE(turned, 0.00105) << "frame " << frame << " from " << angle << " to " << next;
            ASSERT_LT(next, kSpinTurnBackFrom);
            turnedBack = turnedBack || next < angle;
            angle = next;
        }
        EXPECT_TRUE(turnedBack) << "the angle was never brought back by whole turns";
    }
}

TEST(ViewerSpinTest, TheAngleIsBroughtBackIntoTheFirstTurnWithoutAVisibleJump) {
    const float before = kSpinTurnBackFrom - 0.0005f;
    const float after = AdvanceSpin(before);
    EXPECT_GE(after, 0.0f);
    EXPECT_LT(after, static_cast<float>(kTurn));
    // The orientation of the frame before, turned on by 0.001, to well below
    // a pixel of a panel-filling mesh.
    const double turned = double{before} + 0.001;
    EXPECT_NEAR(std::cos(double{after}), std::cos(turned), 1e-6);
    EXPECT_NEAR(std::sin(double{after}), std::sin(turned), 1e-6);
}

}  // namespace
