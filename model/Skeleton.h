// A moveable as a hierarchy of parts, for formats that nest nodes: each
// part's parent (the mesh tree's stack resolved) and its transform relative
// to that parent in one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "model/Matrix4.h"
#include "model/ObjectModels.h"

// The parent part of every part: -1 for part 0, otherwise the previous part
// or, for a node that pops, the part whose matrix the stack held (the
// previous part when the stack was empty).
std::vector<int32_t> PartParents(const MoveableModel& model);

// A part's transform relative to its parent, T(translation) x Ry x Rx x Rz,
// in the level's axes.
struct LocalTransform {
    Vector3d translation;
    MeshAngles angles;
};

// Every part's local transform in frame (no frame: the tree's offsets,
// unrotated). The root's translation is the frame's root offset.
std::vector<LocalTransform> LocalTransforms(const MoveableModel& model, const AnimationFrame* frame);

// The matrix of a local transform.
Matrix4 MatrixOf(const LocalTransform& local);
