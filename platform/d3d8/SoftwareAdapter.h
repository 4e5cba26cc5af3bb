// What the software Direct3D adapter accepts: the texture formats it can
// make, and the controls that only tests use to make it refuse some. The
// Direct3D object and its devices both ask it. Thread-safe.
#pragma once

#include "platform/d3d8/Rasterizer.h"
#include "platform/d3d8/d3d8.h"

namespace softd3d {

// Makes CheckDeviceFormat refuse textures of this format (D3DERR_NOTAVAILABLE),
// so the 16-bit texture path can be exercised. D3DFMT_UNKNOWN accepts all
// supported formats again.
void RefuseTextureFormat(D3DFORMAT format);

// Makes the nth texture a device is asked for from now on (1: the next one)
// fail with E_OUTOFMEMORY, as a device short of memory would; 0 or less
// turns this off. Textures before and after it are made as usual.
void RefuseNthTexture(int n);

// The number of threads devices made from now on draw on (limited to 1 to
// 8); 0 (the start) takes it from the environment variable TR4_THREADS,
// and without that uses two threads on a machine with two cores or more
// for back buffers of kPixelsForTwoThreads or more, one for smaller ones.
void SetRasterThreads(int threads);

// The build of the rasteriser devices made from now on draw with (the
// start: the fastest this processor runs), so that tests can compare them.
void SetRasterKernel(RasterKernel kernel);

// Number of Direct3D objects (Direct3D, devices, textures, vertex buffers)
// alive right now; tests check that it returns to its starting value.
int LiveObjectCount();

// Whether textures of this format can be made (one of the three texture
// formats, and not refused through RefuseTextureFormat).
bool TextureFormatAvailable(D3DFORMAT format);

// Counts one texture request; true when it is the one RefuseNthTexture
// asked to refuse.
bool TakeTextureRefusal();

// Smallest back buffer a device draws on two threads unless told otherwise.
// Handing the work over between threads has a cost that a small buffer's
// pixels barely pay for: the 337 x 377 mesh frame drew 1.19 times as fast
// on two threads as on one, for 1.34 times the processor time.
constexpr long kPixelsForTwoThreads = 250000;

// The threads a new device with a back buffer of width x height draws on
// (see SetRasterThreads).
int RasterThreadsForNewDevices(int width, int height);
// The rasteriser build a new device draws with (see SetRasterKernel).
RasterKernel RasterKernelForNewDevices();

}  // namespace softd3d
