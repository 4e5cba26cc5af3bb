// Opening a level without a window.
//
// OpenLevel does what the "Open Source" command does after its file dialog:
// read the file, split its meshes, make the texture pages of one depth and
// upload one buffer per mesh. The viewer's frame on a device is in
// geometry/ViewerFrame.h.
#pragma once

#include <memory>
#include <optional>

#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "render/dxMain.h"

class dxDevice8;
struct trLevel;

struct OpenedLevel {
    // Declared before the list so that it is destroyed after it: the list's
    // polygons point at these pages.
    std::unique_ptr<trTextura> textures;
    // Null when the level supplied no mesh data.
    std::unique_ptr<Lista_Mesh> meshList;
};

// The mesh list of a loaded level, parsed from the mesh-data bytes the file
// really supplied; null when there are none.
std::unique_ptr<Lista_Mesh> ParseSuppliedMeshes(const trLevel& level);


// The mesh list, texture pages of one depth and uploaded buffers of an
// already loaded level, on device (which may be null, as for OpenLevel).
OpenedLevel PrepareLevel(const trLevel& level, dxDevice8* device, PageDepth depth);

// Reads the level file at path into level and prepares its meshes on device
// (which may be null: then no page is made and nothing is uploaded). Only the
// mesh-data bytes the file really supplied are parsed. Returns nullopt,
// leaving level as it was, when the file cannot be opened. Throws
// std::bad_alloc when a damaged file declares more than can be allocated.
std::optional<OpenedLevel> OpenLevel(const char* path, trLevel& level, dxDevice8* device, PageDepth depth);
