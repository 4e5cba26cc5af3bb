// The window a Direct3D device draws into. Our Direct3D asks it for the size
// of its client area and hands it every presented frame. The window layer
// implements it on a real widget; tests use an in-memory window.
#pragma once

#include <cstdint>

class DeviceWindow {
public:
    virtual ~DeviceWindow() = default;

    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;

    // One finished frame: height rows of width X8R8G8B8 pixels, rows
    // pitchInPixels apart. The pixels are valid only during the call.
    virtual void PresentFrame(const uint32_t* pixels, int width, int height, int pitchInPixels) = 0;

    // A frame taken row by row instead, as its rows are finished, so that
    // a device drawing on several threads hands each band of rows over on
    // the thread that drew it. BeginRows opens a frame of width x height
    // (both at least 1), or returns false when the window takes whole
    // frames only. PresentRows then takes rows [firstRow, endRow) of pixels
    // (the frame's first row, rows pitchInPixels apart), valid only during
    // the call; every row comes once, and calls for different rows may run
    // at the same time on different threads. EndRows closes the frame, as
    // PresentFrame would have. All three are called during one Present.
    virtual bool BeginRows(int /*width*/, int /*height*/) { return false; }
    virtual void PresentRows(const uint32_t* /*pixels*/, int /*pitchInPixels*/, int /*firstRow*/, int /*endRow*/) {}
    virtual void EndRows() {}
};

using HWND = DeviceWindow*;
