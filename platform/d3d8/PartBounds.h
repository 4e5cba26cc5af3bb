// Where to cut a frame's rows into parts, one a thread, so that each part
// takes about as long to draw.
#pragma once

#include <cstdint>
#include <vector>

namespace softd3d {

// The bounds of parts (part i has rows bounds[i] up to bounds[i + 1]) moved
// halfway towards those that would have shared seconds (the time each part
// took, taken as spread evenly over its rows) equally; every part keeps at
// least minRows rows. The bounds are returned unchanged when the times say
// nothing (none positive, or one not finite) or do not fit the bounds, or
// when the rows cannot give each part minRows.
std::vector<int64_t> BalancedBounds(const std::vector<int64_t>& bounds, const std::vector<double>& seconds,
                                    int64_t minRows);

}  // namespace softd3d
