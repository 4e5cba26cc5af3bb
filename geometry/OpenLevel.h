// Opening a level without a window.
//
// OpenLevel does what the "Open Source" command does after its file dialog:
// read the file, split its meshes, make the texture pages of one depth and
// upload one buffer per mesh. The viewer's frame on a device is in
// geometry/ViewerFrame.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/StepProgress.h"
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


// What PrepareLevel reports as it goes, and where its caller may stop it.
// Every member may be left empty.
struct PrepareProgress {
    StepProgress meshList;  // 1 of 1 once the mesh list is split
    StepProgress pages;     // 1 of 1 once the pages are made
    StepProgress buffers;   // after each mesh's buffer
    // Once the list is split (null when there is none), before any page is
    // made. False stops there: the list is returned alone, without pages
    // (textures null) or buffers.
    std::function<bool(const Lista_Mesh* meshList)> beforePages;
};

// The mesh list, texture pages of one depth and uploaded buffers of an
// already loaded level, on device (which may be null, as for OpenLevel).
OpenedLevel PrepareLevel(const trLevel& level, dxDevice8* device, PageDepth depth,
                         const PrepareProgress& progress = {});

// Reads the level file at path into level and prepares its meshes on device
// (which may be null: then no page is made and nothing is uploaded). Only the
// mesh-data bytes the file really supplied are parsed. Returns nullopt,
// leaving level as it was, when the file cannot be opened. Throws
// std::bad_alloc when a damaged file declares more than can be allocated.
std::optional<OpenedLevel> OpenLevel(const char* path, trLevel& level, dxDevice8* device, PageDepth depth);
