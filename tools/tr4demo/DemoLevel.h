// The demo level: a few recognisable textured meshes on three pages, a
// signpost made of two of them that turns and nods, and two small lit rooms
// with the crate and the ball standing in the first and the signpost in the
// second.
#pragma once

#include "level/writer/LevelWriter.h"

// Mesh numbers of the demo level, in mesh order.
enum DemoMesh { kCrateMesh, kCheckerBallMesh, kPyramidMesh, kArrowSignMesh, kDemoMeshCount };

LevelDescription MakeDemoLevel();
