/*
 * Resolves a moveable's mesh tree and one frame into per-part parents and local transforms, which
 * Pose composes. PartParents walks the nodes in part order, keeping a stack of saved parents.
 * LocalTransforms pairs each node's offset with the frame's angles for that part.
 */
#include "model/Skeleton.h"

std::vector<int32_t> PartParents(const MoveableModel& model) {
    const std::size_t count = model.meshes.size();
    std::vector<int32_t> parents;
    parents.reserve(count);
    std::vector<int32_t> stack;
    for (std::size_t part = 0; part < count; ++part) {
        if (part == 0) {
            parents.push_back(-1);
            continue;
        }
        // Needs nodes to be at least as long as meshes; ObjectLibrary sizes the two lists alike.
        const MeshTreeNode& node = model.nodes[part];
        // A pop replaces the default parent with the saved one, and a push then saves the resolved
        // parent. Example: flags 3 on part 4 with stack {1} give parent 1 and leave the stack as
        // {1}.
        auto parent = static_cast<int32_t>(part - 1);
        if ((node.flags & kTreeNodePop) != 0 && !stack.empty()) {
            parent = stack.back();
            stack.pop_back();
        }
        if ((node.flags & kTreeNodePush) != 0) {
            stack.push_back(parent);
        }
        parents.push_back(parent);
    }
    return parents;
}

std::vector<LocalTransform> LocalTransforms(const MoveableModel& model, const AnimationFrame* frame) {
    std::vector<LocalTransform> locals(model.meshes.size());
    for (std::size_t part = 0; part < locals.size(); ++part) {
        if (part == 0) {
            // Without a frame the root sits at the origin; part 0 has no tree node to use.
            if (frame != nullptr) {
                locals[0].translation = {static_cast<double>(frame->offset[0]), static_cast<double>(frame->offset[1]),
                                         static_cast<double>(frame->offset[2])};
            }
        } else {
            const MeshTreeNode& node = model.nodes[part];
            locals[part].translation = {static_cast<double>(node.x), static_cast<double>(node.y),
                                        static_cast<double>(node.z)};
        }
        // Parts beyond the frame's rotations stay unrotated.
        if (frame != nullptr && part < frame->rotations.size()) {
            locals[part].angles = frame->rotations[part];
        }
    }
    return locals;
}

Matrix4 MatrixOf(const LocalTransform& local) {
    // On a point, Rz acts first, then Rx, then Ry, and the translation last.
    return Matrix4::Translation(local.translation.x, local.translation.y, local.translation.z) *
           Matrix4::RotationY(local.angles.y) * Matrix4::RotationX(local.angles.x) *
           Matrix4::RotationZ(local.angles.z);
}
