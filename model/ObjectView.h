// Drawing a posed object on the render device: each part's uploaded buffer
// under its pose, moved from the level's axes (y down) to the display's
// (x, -y, z) like every mesh the viewer draws.
#pragma once

#include <vector>

#include "geometry/Axes.h"
#include "geometry/Bounds.h"
#include "geometry/Framing.h"
#include "model/Matrix4.h"
#include "model/ObjectModels.h"
#include "model/Pose.h"
#include "platform/d3d8/d3dx8.h"

class Lista_Mesh;
class dxDevice8;

// The Direct3D world matrix (row vectors) of a part posed by pose in level
// axes, for vertices already in display axes.
D3DXMATRIX DisplayWorld(const Matrix4& pose);

// The centre of bounds in display axes.
D3DXVECTOR3 DisplayCentre(const Bounds3d& bounds);

// Eye 1000 units along +z from the centre of bounds, looking at it, as the
// viewer aims at a mesh centre.
void AimAtBounds(dxDevice8& device, const Bounds3d& bounds);

// The viewer's framing (camera and placement) of an object whose points, in
// the level's axes, lie in bounds, for a panel of width x height pixels under
// the viewer's projection of the given aspect.
ViewFrame FrameObject(const Bounds3d& bounds, int panelWidth, int panelHeight, float aspect);

// Draws the buffer of every part that has one (uploaded by BuildBuffers)
// under its pose. Draws nothing for parts without a mesh.
// placement (row vectors, as ModelPlacement::World gives it) then puts the
// posed object in the world.
void DrawPosedObject(dxDevice8& device, const Lista_Mesh& meshes, const MoveableModel& model,
                     const std::vector<Matrix4>& pose, const D3DXMATRIX& placement);

// Draws one mesh of the list unposed (a static), at its stored position.
void DrawStaticMesh(dxDevice8& device, const Lista_Mesh& meshes, int32_t mesh, const D3DXMATRIX& placement);

// The stored mesh's vertices as points (for a static's bounds).
std::vector<Vector3d> MeshVertices(const Lista_Mesh& meshes, int32_t mesh);
