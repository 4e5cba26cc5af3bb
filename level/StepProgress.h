// How far a long step of opening a level has come, for a progress bar.
#pragma once

#include <cstddef>
#include <functional>

// Called with done of total units after each unit of the step.
using StepProgress = std::function<void(std::size_t done, std::size_t total)>;
