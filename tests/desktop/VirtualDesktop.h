// A virtual X display (Xvfb) with a window manager (openbox) on it, started
// by the test binary and stopped when it ends, so that windows are framed as
// on a real desktop.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class VirtualDesktop {
public:
    VirtualDesktop() = default;
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Starts the display and the window manager and waits until the window
    // manager runs. On failure returns false with the reason in whyNot and
    // leaves nothing running.
    bool Start(std::string& whyNot);
    // ":N" of the running display.
    const std::string& Display() const { return display; }

    // The first of the programs the desktop needs that is not on PATH;
    // empty when all are there.
    static std::string MissingProgram();

private:
    void Stop();

    pid_t server = -1;
    pid_t windowManager = -1;
    std::string display;
    std::filesystem::path scratch;
};
