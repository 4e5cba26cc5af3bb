// Framing: the camera and model placement that show a box of points whole,
// centred and with a margin, under a perspective projection, while the model
// spins about the vertical axis through the centre of the box.
//
// Everything here is in display coordinates: a level position (x, y, z)
// becomes (x, -y, z), as the viewer draws it. The functions use no device, so
// the window, tr4mesh and any other view (an object made of several meshes)
// frame the same way; geometry/ViewerFrame.h applies a ViewFrame to a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "geometry/Bounds.h"
#include "platform/d3d8/d3dx8.h"

struct trMesh;
struct trMeshCentre;
struct trMeshVertex;

// The box of the vertices themselves in display coordinates (relative to the
// mesh's origin, as its buffer holds them); nullopt without vertices. The
// stored centre and radius are not used: some meshes carry wrong ones.
std::optional<Bounds> MeshBounds(const trMesh& mesh);
std::optional<Bounds> VertexBounds(const trMeshVertex* vertices, std::size_t count);

// The perspective of a left-handed projection (D3DXMatrixPerspectiveFovLH).
struct ProjectionParameters {
    float fovY = 0.0f;  // vertical field of view, radians
    float aspect = 1.0f;  // the horizontal field's tangent over the vertical one's
    float zNear = 0.0f;
    float zFar = 0.0f;
};

// A look-at camera.
struct ViewerCamera {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
};

// Where the model goes in the world: it is moved so that pivot (a point of
// the model) is at the origin, scaled by scale, turned by the spin about the
// vertical axis, and moved to position. The world matrix of a spin angle a
// is T(-pivot) * S(scale) * Ry(a) * T(position) (row vectors).
struct ModelPlacement {
    D3DXVECTOR3 pivot{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};

    D3DXMATRIX World(float spinAngle) const;
};

struct ViewFrame {
    ViewerCamera camera;
    ModelPlacement placement;
};

// The distance from eye to target in every view the viewer makes: its own
// camera on a mesh centre, a framed view, an object's view.
constexpr int32_t kEyeDistance = 1000;

// Frames a model whose points lie in modelBounds for a panel of the given
// size in pixels. The camera looks along -z at the origin from
// kEyeDistance, level, up +y; the model's box centre is the pivot and
// sits at the origin, and the scale makes the box fit: the cylinder the box
// sweeps while spinning lies inside the projection's view on both axes with a
// margin (a fraction of each half-view, at least a few pixels of the panel).
// The box lies 600 to 1400 units from the eye, well inside the viewer's near
// and far planes (0.1 and 3000). A box thinner than one unit
// on an axis is framed as if it were one unit thick there.
ViewFrame FrameBounds(const Bounds& modelBounds, const ProjectionParameters& projection, int panelWidth,
                      int panelHeight);

// A fixed view of a model that does not spin: the model turned by `turn`
// about the vertical axis, and the camera raised by `tilt` above the level,
// looking down at it (radians).
struct ViewAngle {
    float turn = 0.0f;
    float tilt = 0.0f;
};

// A three-quarter view: an eighth of a turn round and 30 degrees down, so
// that no face that lies along one of the level's axes is seen edge-on (an
// open tube along z, seen end-on from level, shows nothing).
constexpr ViewAngle kThreeQuarterView{0.785398163f, 0.523598776f};

// Frames a model whose points lie in modelBounds, seen from angle, for a
// panel of the given size in pixels. The camera is kEyeDistance from
// the origin, raised by angle.tilt, looking at it, up +y; the box centre is
// the pivot and sits at the origin; the scale makes the eight corners of the
// box, turned by angle.turn, lie inside the view with the margin of
// FrameBounds, and keeps them at least half the eye distance from the eye.
// Draw it with the spin angle angle.turn. A box thinner than one unit on an
// axis is framed as if it were one unit thick there.
ViewFrame FrameBoundsAt(const Bounds& modelBounds, const ProjectionParameters& projection, int panelWidth,
                        int panelHeight, ViewAngle angle);

// The viewer's own view of a mesh at centre: eye 1000 units along +z from
// the centre, looking at it, and the model's origin put at the centre,
// unscaled (level y negated on the integer).
ViewFrame CentreView(const trMeshCentre& centre);
