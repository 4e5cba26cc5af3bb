/*
 * Composes a moveable's parts into matrices in the model's frame. Skeleton gives each part's
 * parent and local transform, and one pass multiplies them down the tree. The model helpers turn
 * an animation number local to the model into a table index by adding firstAnimation. The vertex
 * helpers move each part's stored vertices by its matrix to get the assembled shape and its box.
 */
#include "model/Pose.h"

#include "level/Lista_Mesh.h"
#include "model/Skeleton.h"

Vector3d PointOf(const trMeshVertex& vertex) {
    return {static_cast<double>(vertex.x), static_cast<double>(vertex.y), static_cast<double>(vertex.z)};
}

// Parents come before their children, so one pass in part order composes them.
std::vector<Matrix4> PoseParts(const MoveableModel& model, const AnimationFrame* frame) {
    const std::vector<int32_t> parents = PartParents(model);
    const std::vector<LocalTransform> locals = LocalTransforms(model, frame);
    std::vector<Matrix4> parts;
    parts.reserve(locals.size());
    for (std::size_t part = 0; part < locals.size(); ++part) {
        const Matrix4 local = MatrixOf(locals[part]);
        // A part's parent is always an earlier part, so parts[parent] already exists. The product
        // parent * local applies the local transform first.
        parts.push_back(parents[part] < 0 ? local : parts[static_cast<std::size_t>(parents[part])] * local);
    }
    return parts;
}

uint32_t ModelFrameCount(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation) {
    // A number past the model's own range gives 0 instead of reaching into another moveable's
    // animations.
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
    // One rotation is asked for per mesh slot, so every part gets angles, zero where the frame
    // runs short.
    return library.Frame(model.firstAnimation + animation, frame, static_cast<uint32_t>(model.meshes.size()));
}

std::vector<Matrix4> PoseModel(const ObjectLibrary& library, const MoveableModel& model, uint32_t animation,
                               uint32_t frame) {
    const std::optional<AnimationFrame> posed = ModelFrame(library, model, animation, frame);
    // A missing frame yields the unrotated tree rather than an empty pose, so the object can still
    // be drawn.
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
        // Parts with no mesh (-1) and meshes the list cannot give are skipped.
        if (model.meshes[part] < 0 || meshes->GetMesh(model.meshes[part], mesh) != 1) {
            continue;
        }
        for (const trMeshVertex& v : mesh->vertices) {
            points.push_back(parts[part].Apply(PointOf(v)));
        }
    }
    return points;
}

std::optional<Bounds3d> PosedBounds(const MoveableModel& model, const std::vector<Matrix4>& parts,
                                    const Lista_Mesh* meshes) {
    return BoundsOf(AssembledVertices(model, parts, meshes));
}
