#include "view/LevelCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geometry/Axes.h"
#include "render/dxDevice8.h"

namespace {

// The box fills at most this share of each half of the view.
constexpr float kFill = 0.9f;
// A box thinner than this on an axis is framed as if it were this thick.
constexpr float kThinnest = 1.0f;
// The far plane at most this many times the near one: the device's depth
// has 16 bits.
constexpr float kDepthRatio = 8192.0f;
// A map's eye above the top of the box, in units.
constexpr float kMapEyeAbove = 1024.0f;

struct CameraAxes {
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    D3DXVECTOR3 forward;
};

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    return *D3DXVec3Normalize(&out, &v);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    return *D3DXVec3Cross(&out, &a, &b);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// The axes D3DXMatrixLookAtLH builds from the same three vectors.
CameraAxes AxesOf(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up) {
    const D3DXVECTOR3 forward = Normalized(target - eye);
    const D3DXVECTOR3 right = Normalized(Cross(up, forward));
    return {right, Cross(forward, right), forward};
}

float AspectOf(int width, int height) { return static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1)); }

// The box in display axes, each axis at least kThinnest thick.
Bounds DisplayBox(const Bounds3d& box) {
    Bounds display = DisplayBounds(box);
    for (float D3DXVECTOR3::*axis : {&D3DXVECTOR3::x, &D3DXVECTOR3::y, &D3DXVECTOR3::z}) {
        const float missing = kThinnest - (display.max.*axis - display.min.*axis);
        if (missing > 0.0f) {
            display.min.*axis -= missing / 2;
            display.max.*axis += missing / 2;
        }
    }
    return display;
}

std::array<D3DXVECTOR3, 8> Corners(const Bounds& box) {
    std::array<D3DXVECTOR3, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        corners[i] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
    }
    return corners;
}

// Sets the near and far planes to hold every corner of the box (display
// axes), each corner's depth along forward taken from a point of known
// depth.
void HugCorners(LevelCamera& camera, const Bounds& display, const D3DXVECTOR3& from, float fromDepth,
                const D3DXVECTOR3& forward) {
    float nearest = std::numeric_limits<float>::max();
    float farthest = kThinnest;
    for (const D3DXVECTOR3& corner : Corners(display)) {
        const float depth = fromDepth + Dot(corner - from, forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    camera.zFar = farthest * 1.01f + kThinnest;
    camera.zNear = std::max(nearest * 0.5f, camera.zFar / kDepthRatio);
}

}  // namespace

D3DXMATRIX LevelCamera::View() const {
    D3DXMATRIX view;
    return *D3DXMatrixLookAtLH(&view, &eye, &target, &up);
}

D3DXMATRIX LevelCamera::Projection() const {
    D3DXMATRIX matrix;
    if (projection == CameraProjection::Orthographic) {
        return *D3DXMatrixOrthoLH(&matrix, viewHeight * aspect, viewHeight, zNear, zFar);
    }
    return *D3DXMatrixPerspectiveFovLH(&matrix, fovY, aspect, zNear, zFar);
}

D3DXMATRIX LevelCamera::ViewProjection() const { return View() * Projection(); }

void ApplyCamera(dxDevice8& device, const LevelCamera& camera) {
    if (camera.projection == CameraProjection::Orthographic) {
        device.SetOrthographic(camera.viewHeight * camera.aspect, camera.viewHeight, camera.zNear, camera.zFar);
    } else {
        device.SetProjection(camera.zNear, camera.zFar, camera.aspect, camera.fovY);
    }
    device.SetUp(camera.up.x, camera.up.y, camera.up.z);
    device.SetEye(camera.eye.x, camera.eye.y, camera.eye.z);
    device.SetTarget(camera.target.x, camera.target.y, camera.target.z);
}

// Each corner d (from the centre) must satisfy |right . d| <= tanH x depth
// and |up . d| <= tanV x depth, its depth being distance + forward . d: the
// smallest distance that holds for all eight corners.
LevelCamera FrameBox(const Bounds3d& box, int width, int height, ViewAngle angle) {
    const Bounds display = DisplayBox(box);
    LevelCamera camera;
    camera.aspect = AspectOf(width, height);
    camera.target = display.Centre();
    const D3DXVECTOR3 back(std::sin(angle.turn) * std::cos(angle.tilt), std::sin(angle.tilt),
                           std::cos(angle.turn) * std::cos(angle.tilt));
    const CameraAxes axes = AxesOf(camera.target + back, camera.target, camera.up);
    const float tanV = std::tan(camera.fovY / 2) * kFill;
    const float tanH = tanV * camera.aspect;
    float distance = kThinnest;
    for (const D3DXVECTOR3& corner : Corners(display)) {
        const D3DXVECTOR3 d = corner - camera.target;
        const float ahead = Dot(d, axes.forward);
        distance = std::max({distance, std::abs(Dot(d, axes.right)) / tanH - ahead,
                             std::abs(Dot(d, axes.up)) / tanV - ahead});
    }
    camera.eye = camera.target + back * distance;
    // Measured from the target, whose depth is the distance itself.
    HugCorners(camera, display, camera.target, distance, axes.forward);
    return camera;
}

void HugDepth(LevelCamera& camera, const Bounds3d& box) {
    HugCorners(camera, DisplayBox(box), camera.eye, 0.0f, Normalized(camera.target - camera.eye));
}

LevelCamera TopView(const Bounds3d& box, int width, int height) {
    const Bounds display = DisplayBox(box);
    LevelCamera camera;
    camera.projection = CameraProjection::Orthographic;
    camera.aspect = AspectOf(width, height);
    const D3DXVECTOR3 centre = display.Centre();
    camera.viewHeight =
        std::max(display.max.z - display.min.z, (display.max.x - display.min.x) / camera.aspect) / kFill;
    camera.eye = {centre.x, display.max.y + kMapEyeAbove, centre.z};
    camera.target = {centre.x, display.min.y, centre.z};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.zNear = kMapEyeAbove / 2;
    camera.zFar = display.max.y - display.min.y + kMapEyeAbove * 1.5f;
    return camera;
}

PickRay RayThroughPixel(const LevelCamera& camera, float x, float y, int width, int height) {
    const float across = 2.0f * x / static_cast<float>(std::max(width, 1)) - 1.0f;
    const float down = 1.0f - 2.0f * y / static_cast<float>(std::max(height, 1));
    const CameraAxes axes = AxesOf(camera.eye, camera.target, camera.up);
    if (camera.projection == CameraProjection::Orthographic) {
        const float halfHeight = camera.viewHeight / 2;
        return {camera.eye + axes.right * (across * halfHeight * camera.aspect) + axes.up * (down * halfHeight),
                axes.forward};
    }
    const float tanV = std::tan(camera.fovY / 2);
    return {camera.eye,
            Normalized(axes.forward + axes.right * (across * tanV * camera.aspect) + axes.up * (down * tanV))};
}
