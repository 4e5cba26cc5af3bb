#include "model/Pose.h"

#include <algorithm>

#include "level/Lista_Mesh.h"

namespace {

Matrix4 Rotation(const MeshAngles& angles) {
    return Matrix4::RotationY(angles.y) * Matrix4::RotationX(angles.x) * Matrix4::RotationZ(angles.z);
}

MeshAngles PartAngles(const AnimationFrame* frame, std::size_t part) {
    return frame != nullptr && part < frame->rotations.size() ? frame->rotations[part] : MeshAngles{};
}

}  // namespace

Vector3d PointOf(const trMeshVertex& vertex) {
    return {static_cast<double>(vertex.x), static_cast<double>(vertex.y), static_cast<double>(vertex.z)};
}

std::vector<Matrix4> PoseParts(const MoveableModel& model, const AnimationFrame* frame) {
    const std::size_t count = model.meshes.size();
    std::vector<Matrix4> parts;
    if (count == 0) {
        return parts;
    }
    parts.reserve(count);
    const Matrix4 root = frame == nullptr ? Matrix4()
                                          : Matrix4::Translation(frame->offset[0], frame->offset[1], frame->offset[2]);
    parts.push_back(root * Rotation(PartAngles(frame, 0)));
    std::vector<Matrix4> stack;
    for (std::size_t part = 1; part < count; ++part) {
        const MeshTreeNode& node = model.nodes[part];
        Matrix4 parent = parts.back();
        if ((node.flags & kTreeNodePop) != 0 && !stack.empty()) {
            parent = stack.back();
            stack.pop_back();
        }
        if ((node.flags & kTreeNodePush) != 0) {
            stack.push_back(parent);
        }
        parts.push_back(parent * Matrix4::Translation(node.x, node.y, node.z) * Rotation(PartAngles(frame, part)));
    }
    return parts;
}

uint32_t ModelFrameCount(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation) {
    if (animation >= model.animationCount) {
        return 0;
    }
    return library.FrameCount(model.firstAnimation + animation);
}

std::optional<AnimationFrame> ModelFrame(const ObjectLibrary& library, const MoveableModel& model,
                                         uint32_t animation, uint32_t frame) {
    if (animation >= model.animationCount) {
        return std::nullopt;
    }
    return library.Frame(model.firstAnimation + animation, frame, static_cast<uint32_t>(model.meshes.size()));
}

std::vector<Matrix4> PoseModel(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation,
                               uint32_t frame) {
    const std::optional<AnimationFrame> posed = ModelFrame(library, model, animation, frame);
    return PoseParts(model, posed ? &*posed : nullptr);
}

std::vector<Vector3d> AssembledVertices(const MoveableModel& model, const std::vector<Matrix4>& parts,
                                        const Lista_Mesh* meshes) {
    std::vector<Vector3d> points;
    if (meshes == nullptr) {
        return points;
    }
    for (std::size_t part = 0; part < model.meshes.size() && part < parts.size(); ++part) {
        trMesh* mesh = nullptr;
        if (model.meshes[part] < 0 || meshes->GetMesh(model.meshes[part], mesh) != 1) {
            continue;
        }
        for (const trMeshVertex& v : mesh->vertices) {
            points.push_back(parts[part].Apply(PointOf(v)));
        }
    }
    return points;
}

std::optional<Bounds3d> BoundsOf(const std::vector<Vector3d>& points) {
    if (points.empty()) {
        return std::nullopt;
    }
    Bounds3d bounds{points.front(), points.front()};
    for (const Vector3d& p : points) {
        bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z)};
        bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z)};
    }
    return bounds;
}
