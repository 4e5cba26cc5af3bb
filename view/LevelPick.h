// What a pixel of a level view shows: a room's face, a static or a part of
// an item. Found by a ray test against the triangles the frame draws (the
// same rooms, statics and items, each face split and culled as the device
// draws it, nothing nearer than the near plane or past the far one), not
// guessed from bounds. Cut-out texels are not told apart from the rest of
// their face.
//
// Threads: as the view's.
#pragma once

#include <cstdint>
#include <optional>

struct LevelCamera;
struct LevelDrawOptions;
class LevelView;

enum class PickedKind { RoomFace, Static, Item };

struct LevelPick {
    PickedKind kind = PickedKind::RoomFace;
    uint32_t room = 0;  // the room the face, static or item is in
    uint32_t face = 0;  // RoomFace: into the room's faces
    uint32_t index = 0;  // Static: into LevelScene::statics; Item: into LevelScene::items
    int32_t mesh = -1;   // Static and Item: the mesh whose triangle was hit
    float depth = 0.0f;  // from the eye's plane, along the view
};

// What the view shows at (x, y) of a picture of width x height pixels, in
// pixels from its top-left corner; nullopt where it shows nothing.
std::optional<LevelPick> PickAt(const LevelView& view, const LevelCamera& camera, const LevelDrawOptions& options,
                                float x, float y, int width, int height);
