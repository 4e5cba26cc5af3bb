// The progress of Open Source on a 0 to 100 scale: each step of the open
// (inflating the chunks, splitting the mesh list, making the pages,
// building the buffers) fills its own share of the bar.
#pragma once

#include <cstddef>
#include <functional>

#include "level/StepProgress.h"

enum class OpenStep { Inflate, MeshList, Pages, Buffers };

class OpenProgress {
public:
    // show gets each new percentage, 0 first.
    explicit OpenProgress(std::function<void(int percent)> show);

    // done of total units of the step are finished.
    void Report(OpenStep step, std::size_t done, std::size_t total);
    // A StepProgress that reports into the given step.
    StepProgress ForStep(OpenStep step);
    // The open has ended: 100.
    void Finish();

    int Percent() const { return shown; }

private:
    void Show(int percent);

    std::function<void(int percent)> show;
    int shown = -1;
};
