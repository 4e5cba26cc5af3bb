// Walking and looking about with the steered camera: walking keeps to the
// ground whatever the camera looks at, looking about keeps the camera where
// it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/ViewControl.h"

namespace {

constexpr float kTolerance = 1e-3f;
constexpr float kPi = std::numbers::pi_v<float>;

D3DXVECTOR3 Minus(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Standing at (100, 500, -300), looking along +z and down at 45 degrees.
ViewControl LookingDownAlongZ() {
    ViewControl control(ProjectionParameters{0.785398f, 1.0f, 1.0f, 10000.0f});
    control.SetView(ViewFrame{ViewerCamera{{100.0f, 500.0f, -300.0f}, {100.0f, 400.0f, -200.0f}, {0.0f, 1.0f, 0.0f}},
                              ModelPlacement{}});
    return control;
}

TEST(ViewWalk, WalksAlongTheGroundTowardsWhereTheCameraLooks) {
    struct WalkCase {
        const char* name;
        float forward;
        float right;
        D3DXVECTOR3 moved;
    };
    // Looking along +z, the camera's right is +x (left-handed axes).
    const WalkCase cases[] = {
        {"forward", 256.0f, 0.0f, {0.0f, 0.0f, 256.0f}},
        {"back", -256.0f, 0.0f, {0.0f, 0.0f, -256.0f}},
        {"right", 0.0f, 64.0f, {64.0f, 0.0f, 0.0f}},
        {"left", 0.0f, -64.0f, {-64.0f, 0.0f, 0.0f}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewControl control = LookingDownAlongZ();
        const ViewerCamera before = control.View().camera;
        control.Walk(c.forward, c.right);
        const ViewerCamera& after = control.View().camera;
        ExpectNear(Minus(after.eye, before.eye), c.moved);
        ExpectNear(Minus(after.target, before.target), c.moved);
        EXPECT_FALSE(control.Untouched());
    }
}

TEST(ViewWalk, LookingAboutTurnsTheTargetAboutTheCamera) {
    ViewControl control = LookingDownAlongZ();
    const ViewerCamera before = control.View().camera;
    const auto distance = [](const ViewerCamera& camera) {
        const D3DXVECTOR3 look = Minus(camera.target, camera.eye);
        return std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    };

    // A quarter turn to the right: from +z to +x, still 45 degrees down.
    control.Look(kPi / 2, 0.0f);
    ExpectNear(control.View().camera.eye, before.eye);
    ExpectNear(Minus(control.View().camera.target, before.eye), {100.0f, -100.0f, 0.0f});

    // Up by 45 degrees: level, along +x, as far away as before.
    control.Look(0.0f, kPi / 4);
    ExpectNear(Minus(control.View().camera.target, before.eye), {distance(before), 0.0f, 0.0f});

    // Never straight up: the look-at camera would lose its sideways axis.
    control.Look(0.0f, 10.0f);
    const D3DXVECTOR3 look = Minus(control.View().camera.target, control.View().camera.eye);
    EXPECT_GT(look.x, 1.0f);
    EXPECT_LT(look.y, distance(before));
    EXPECT_NEAR(distance(control.View().camera), distance(before), kTolerance);
}

}  // namespace
