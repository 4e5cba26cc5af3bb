// A device window that lives in memory: it reports a chosen client size and
// keeps a copy of the last frame presented to it. Tests draw through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/DeviceWindow.h"

class MemoryWindow final : public DeviceWindow {
public:
    MemoryWindow(int clientWidth, int clientHeight) : clientWidth_(clientWidth), clientHeight_(clientHeight) {}

    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void Resize(int clientWidth, int clientHeight) {
        clientWidth_ = clientWidth;
        clientHeight_ = clientHeight;
    }

    // Copies the frame; a frame without pixels or with a side below 1 leaves
    // an empty frame (and still counts as presented). A frame of the last
    // one's size is copied over it, with no fill first.
    void PresentFrame(const uint32_t* pixels, int width, int height, int pitchInPixels) override {
        if (pixels == nullptr || width < 1 || height < 1 || pitchInPixels < width) {
            ++presentCount_;
            frameWidth_ = 0;
            frameHeight_ = 0;
            frame_.clear();
            return;
        }
        BeginRows(width, height);
        PresentRows(pixels, pitchInPixels, 0, height);
        EndRows();
    }

    // The same, row by row.
    bool BeginRows(int width, int height) override {
        if (width < 1 || height < 1) {
            return false;
        }
        ++presentCount_;
        frame_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        frameWidth_ = width;
        frameHeight_ = height;
        return true;
    }
    void PresentRows(const uint32_t* pixels, int pitchInPixels, int firstRow, int endRow) override {
        for (int y = std::max(firstRow, 0); y < std::min(endRow, frameHeight_); ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchInPixels);
            std::copy(row, row + frameWidth_, frame_.begin() + static_cast<ptrdiff_t>(y) * frameWidth_);
        }
    }

    int PresentCount() const { return presentCount_; }
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }
    // The last frame's rows, packed (FrameWidth pixels a row).
    const std::vector<uint32_t>& Frame() const { return frame_; }

    // The pixel at (x, y) of the last frame; 0 outside it.
    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= frameWidth_ || y >= frameHeight_) {
            return 0;
        }
        return frame_[static_cast<size_t>(y) * static_cast<size_t>(frameWidth_) + static_cast<size_t>(x)];
    }

    // Writes the last frame as a binary PPM (P6) picture; false on failure.
    bool WritePpm(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << frameWidth_ << ' ' << frameHeight_ << "\n255\n";
        for (uint32_t pixel : frame_) {
            const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                 static_cast<char>(pixel)};
            out.write(rgb, 3);
        }
        return static_cast<bool>(out);
    }

private:
    int clientWidth_;
    int clientHeight_;
    int presentCount_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::vector<uint32_t> frame_;
};
