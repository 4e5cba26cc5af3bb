// Posing a moveable: one matrix per mesh in the level's own axes (y down),
// from its mesh tree and one frame of an animation, and the vertex positions
// and bounds of the assembled object.
//
// The root mesh is at T(root offset) x Ry x Rx x Rz; mesh i is at
// parent x T(node offset) x Ry x Rx x Rz, its parent the previous mesh, or
// the matrix taken off the stack when its node pops (pop before push; a pop
// on an empty stack keeps the previous mesh).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Bounds.h"
#include "model/Matrix4.h"
#include "model/ObjectModels.h"

class Lista_Mesh;
struct trMeshVertex;

// A stored vertex as a point.
Vector3d PointOf(const trMeshVertex& vertex);

// Matrices of every part of model in frame (no frame: the tree's offsets
// alone, unrotated).
std::vector<Matrix4> PoseParts(const MoveableModel& model, const AnimationFrame* frame);

// The frame of the model's own animation (0-based among its animations),
// nullopt when it has no such animation or frame.
std::optional<AnimationFrame> ModelFrame(const ObjectLibrary& library, const MoveableModel& model,
                                         uint32_t animation, uint32_t frame);

// Frames of the model's own animation; 0 when it has no such animation.
uint32_t ModelFrameCount(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation);

// The parts' matrices in that frame; the unrotated tree when the model has
// no such frame (an object without animations shows as it is built).
std::vector<Matrix4> PoseModel(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation,
                               uint32_t frame);

// The vertices of every part's mesh moved by its matrix, part by part (parts
// without a mesh add nothing).
std::vector<Vector3d> AssembledVertices(const MoveableModel& model, const std::vector<Matrix4>& parts,
                                        const Lista_Mesh* meshes);

// The bounds of the object posed by parts: its assembled vertices' box;
// nullopt when no part has a vertex.
std::optional<Bounds3d> PosedBounds(const MoveableModel& model, const std::vector<Matrix4>& parts,
                                    const Lista_Mesh* meshes);
