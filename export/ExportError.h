// The one failure type of exporting: thrown by every unit of export/ when a
// file cannot be made, and caught per mesh or per object by the writers that
// report it. Its message says why in one line.
#pragma once

#include <stdexcept>

struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
