// Framing: a framed box stays whole, centred and off the edges at every spin
// angle, for boxes of any size and place, under the viewer's projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/Framing.h"
#include "geometry/ViewerFrame.h"
#include "level/Lista_Mesh.h"

namespace {

struct ClipPoint {
    float x, y, z;  // after the divide by w
    float w;
};

ClipPoint Project(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
    const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    return {x / w, y / w, z / w, w};
}

std::array<D3DXVECTOR3, 8> Corners(const Bounds& b) {
    std::array<D3DXVECTOR3, 8> corners{};
    for (int i = 0; i < 8; ++i) {
        corners[i] = {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
    }
    return corners;
}

D3DXMATRIX ViewOf(const ViewerCamera& camera) {
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &camera.eye, &camera.target, &camera.up);
    return view;
}

D3DXMATRIX ProjectionOf(const ProjectionParameters& p) {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, p.fovY, p.aspect, p.zNear, p.zFar);
    return projection;
}

// How far the box's corners reach towards the edges over a full turn: the
// largest |x| and |y| in normalised device coordinates, and the depth range.
struct Reach {
    float x = 0.0f;
    float y = 0.0f;
    float nearestDepth = 2.0f;
    float farthestDepth = -1.0f;
};

Reach ReachAt(const Bounds& box, const ViewFrame& frame, const ProjectionParameters& projection,
              const std::vector<float>& spinAngles) {
    const D3DXMATRIX viewProjection = ViewOf(frame.camera) * ProjectionOf(projection);
    Reach reach;
    for (float angle : spinAngles) {
        const D3DXMATRIX all = frame.placement.World(angle) * viewProjection;
        for (const D3DXVECTOR3& corner : Corners(box)) {
            const ClipPoint p = Project(corner, all);
            EXPECT_GT(p.w, 0.0f) << "a corner behind the eye";
            reach.x = std::max(reach.x, std::fabs(p.x));
            reach.y = std::max(reach.y, std::fabs(p.y));
            reach.nearestDepth = std::min(reach.nearestDepth, p.z);
            reach.farthestDepth = std::max(reach.farthestDepth, p.z);
        }
    }
    return reach;
}

std::vector<float> AFullTurn() {
    std::vector<float> angles;
    for (int step = 0; step < 72; ++step) {
        angles.push_back(static_cast<float>(step) * 0.0872664626f);  // 5 degrees
    }
    return angles;
}

struct FramingCase {
    const char* name;
    Bounds box;
    float aspect;
    int width, height;
    bool hasExtent;  // false: all corners are one point, nothing to fill
};

const FramingCase kFramingCases[] = {
    {"head-sized part far from the origin", {{9000, -12000, 7000}, {9030, -11960, 7025}}, 1.0f, 337, 377, true},
    {"flat floor tile", {{-512, 0, -512}, {512, 0, 512}}, 1.0f, 337, 377, true},
    {"tall thin pole", {{-8, -3000, -8}, {8, 0, 8}}, 1.0f, 337, 377, true},
    {"long thin tube along z", {{-8, -8, -3000}, {8, 8, 0}}, 1.0f, 160, 160, true},
    {"one point", {{100, 100, 100}, {100, 100, 100}}, 1.0f, 337, 377, false},
    {"whole coordinate range", {{-32768, -32767, -32768}, {32767, 32768, 32767}}, 1.0f, 337, 377, true},
    {"wide aspect, wide picture", {{-1000, -50, -200}, {1000, 50, 200}}, 2.0f, 640, 320, true},
    {"tiny picture", {{-100, -100, -100}, {100, 100, 100}}, 1.0f, 32, 24, true},
};

// The box seen through the frame at the spin angles stays inside the view
// with its margin, reaches close to the margin on one axis (the fit is not
// loose), keeps its centre in the middle and stays between the planes.
void ExpectFramed(const FramingCase& c, const ViewFrame& frame, const std::vector<float>& spinAngles) {
    const ProjectionParameters projection = ViewerProjection(c.aspect);
    const Reach reach = ReachAt(c.box, frame, projection, spinAngles);
    // At least 6 pixels (or 8 % of the half-view) from each edge.
    const float limitX = std::min(0.92f, 1.0f - 6.0f / (c.width / 2.0f));
    const float limitY = std::min(0.92f, 1.0f - 6.0f / (c.height / 2.0f));
    EXPECT_LE(reach.x, limitX + 1e-4f);
    EXPECT_LE(reach.y, limitY + 1e-4f);
    if (c.hasExtent) {
        EXPECT_GT(std::max(reach.x / limitX, reach.y / limitY), 0.8f) << "the box is framed too small";
    }
    EXPECT_GT(reach.nearestDepth, 0.0f);
    EXPECT_LT(reach.farthestDepth, 1.0f);

    const D3DXMATRIX all = frame.placement.World(spinAngles.front()) * ViewOf(frame.camera) * ProjectionOf(projection);
    const ClipPoint centre = Project(c.box.Centre(), all);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);  // a hundredth of a pixel
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
}

TEST(FramingTest, BoundsComeFromTheVerticesWithYNegatedNotFromTheStoredCentreOrRadius) {
    trMesh mesh;
    mesh.centre = {5000, 5000, 5000};
    mesh.radius = 0;
    mesh.vertices = {{-10, 20, 30}, {40, -32768, -5}, {0, 0, 32767}};
    mesh.numVertices = 3;
    const std::optional<Bounds> bounds = MeshBounds(mesh);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->min, D3DXVECTOR3(-10.0f, -20.0f, -5.0f));
    EXPECT_EQ(bounds->max, D3DXVECTOR3(40.0f, 32768.0f, 32767.0f));
    EXPECT_EQ(bounds->Centre(), D3DXVECTOR3(15.0f, 16374.0f, 16381.0f));

    EXPECT_FALSE(MeshBounds(trMesh{})) << "a mesh without vertices has no bounds";
    EXPECT_FALSE(VertexBounds(nullptr, 3));
}

// Every box, framed for a panel, is framed at every angle of the spin.
TEST(FramingTest, AFramedBoxFillsThePanelWithAMarginAtEverySpinAngle) {
    for (const FramingCase& c : kFramingCases) {
        SCOPED_TRACE(c.name);
        ExpectFramed(c, FrameBounds(c.box, ViewerProjection(c.aspect), c.width, c.height), AFullTurn());
    }
}

// Seen from a fixed angle, turned and from above, every box is framed at
// that turn; the camera looks down on it from the angle's height.
TEST(FramingTest, ABoxSeenFromAFixedAngleFillsThePanelWithAMargin) {
    const ViewAngle angles[] = {kThreeQuarterView, {-2.0f, 0.9f}};
    for (const ViewAngle& angle : angles) {
        SCOPED_TRACE(angle.turn);
        for (const FramingCase& c : kFramingCases) {
            SCOPED_TRACE(c.name);
            const ViewFrame frame = FrameBoundsAt(c.box, ViewerProjection(c.aspect), c.width, c.height, angle);
            ExpectFramed(c, frame, {angle.turn});
            EXPECT_NEAR(frame.camera.eye.y, kEyeDistance * std::sin(angle.tilt), 1e-3f);
            EXPECT_NEAR(frame.camera.eye.z, kEyeDistance * std::cos(angle.tilt), 1e-3f);
        }
    }
}

TEST(FramingTest, TheCentreViewIsTheViewersOwnCameraAndPlacement) {
    const trMeshCentre centres[] = {{100, 200, -50}, {-32768, -32768, -32768}, {0, 0, 32767}};
    for (const trMeshCentre& centre : centres) {
        const ViewFrame frame = CentreView(centre);
        const D3DXVECTOR3 at(centre.x, static_cast<float>(-static_cast<int32_t>(centre.y)), centre.z);
        EXPECT_EQ(frame.camera.target, at);
        EXPECT_EQ(frame.camera.eye, D3DXVECTOR3(at.x, at.y, static_cast<float>(centre.z + 1000)));
        EXPECT_EQ(frame.camera.up, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        // Turned about the model's origin, then moved to the centre, exactly.
        D3DXMATRIX spin;
        D3DXMATRIX move;
        D3DXMatrixRotationY(&spin, 0.7f);
        D3DXMatrixTranslation(&move, at.x, at.y, at.z);
        EXPECT_TRUE(frame.placement.World(0.7f) == spin * move);
    }
}

}  // namespace
