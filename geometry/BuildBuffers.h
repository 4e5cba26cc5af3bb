// Mesh to textured polygons: one uploaded dxBufferTextura per mesh of a
// mesh list, attached to the list (Lista_Mesh::GetBuffer).
//
// A face whose vertex index or object texture is out of range is skipped;
// a mesh without faces gets an empty buffer that draws nothing. The buffers'
// polygons point at the texture pages, which must outlive the list. A large
// list is filled on a second thread as well, but every device call and every
// progress report is made on the calling thread.
#pragma once

#include "level/StepProgress.h"

class Lista_Mesh;
class dxDevice8;
class trTextura;
struct trLevel;

// Makes one textured buffer per mesh of list, in place of any made before,
// taking texture coordinates and pages from the level's object textures and
// textures (null: untextured), and uploads each on device (null: filled but
// not uploaded), reporting progress after each. Returns 0, or E_FAIL (and
// makes nothing) for an empty list.
int BuildBuffers(Lista_Mesh& list, dxDevice8* device, trTextura* textures, const trLevel& level,
                 const StepProgress& progress = {});
