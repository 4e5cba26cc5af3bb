// The camera of a level view: a look-at camera in display axes with a
// perspective or an orthographic projection, the framings that show the
// whole level or one room, a map seen straight down, and the ray through a
// pixel (for picking).
//
// A level is far larger than a mesh, and the device keeps 16 bits of depth,
// so each framing chooses its near and far planes to hug what it shows.
// Boxes given in level axes are turned into display axes here.
//
// Plain values and pure functions: any thread.
#pragma once

#include <numbers>

#include "geometry/Bounds.h"
#include "geometry/Framing.h"
#include "platform/d3d8/d3dx8.h"

class dxDevice8;

enum class CameraProjection { Perspective, Orthographic };

struct LevelCamera {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 target{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    CameraProjection projection = CameraProjection::Perspective;
    float fovY = std::numbers::pi_v<float> / 4;  // perspective: vertical field of view, radians
    float viewHeight = 1.0f;  // orthographic: the units the picture's height shows
    float aspect = 1.0f;      // the picture's width over its height
    float zNear = 16.0f;
    float zFar = 65536.0f;

    D3DXMATRIX View() const;
    D3DXMATRIX Projection() const;
    // View() x Projection(): a display point (row vector) to clip space.
    D3DXMATRIX ViewProjection() const;
};

// Sets the camera's projection and view on the device.
void ApplyCamera(dxDevice8& device, const LevelCamera& camera);

// The camera that shows every corner of box (level axes) in a picture of
// width x height pixels, looking at the box's centre from angle (turn 0 and
// tilt 0 look along -z), with a margin on each side.
LevelCamera FrameBox(const Bounds3d& box, int width, int height, ViewAngle angle = kThreeQuarterView);

// Sets the camera's near and far planes to hold the box (level axes) as seen
// from where the camera stands, as tight as the depth allows: the far plane
// just beyond the farthest corner, the near one at half the nearest corner's
// depth, but no nearer than the depth's range allows (so a box around the
// eye keeps only its nearest sliver out of view). A box thinner than a unit
// on an axis is held as if it were that thick, as FrameBox frames it.
void HugDepth(LevelCamera& camera, const Bounds3d& box);

// A map: the box (level axes) seen straight down under an orthographic
// projection, level x to the right and level z up the picture, with a
// margin on each side.
LevelCamera TopView(const Bounds3d& box, int width, int height);

// The ray through the point (x, y) of a picture of width x height pixels,
// in pixels from its top-left corner (a pixel's centre is at + 0.5): where
// it starts (the eye, or the point on the orthographic view plane) and its
// unit direction, in display axes.
struct PickRay {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;
};
PickRay RayThroughPixel(const LevelCamera& camera, float x, float y, int width, int height);
