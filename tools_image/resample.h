// Resampling a picture to an exact new size with the Lanczos filter of window 3, in the
// picture's own layout (grey, grey with alpha, RGB or RGBA; 8 or 16 bits). Our own
// separable filter, so that the tools' results follow one stated formula: the kernel is
// sinc(x)·sinc(x/3) for |x| < 3, widened by the scale factor when a side shrinks; the
// weights of each output sample are normalised to sum 1; sums run in single-precision
// float and are clamped to the sample range and rounded to the nearest value. Channels
// are filtered independently (alpha included, nothing premultiplied).
//
// Large pictures are split into rows across threads. Every output sample is computed by
// the same operations in the same order whatever the thread count, so the result does
// not depend on it.
//
// The work is bounded by the sizes of source and target: a direction's weights are kept
// in a table only up to 64 MiB (beyond, as for a picture tens of millions of pixels wide,
// they are computed as they are used, to the same values), and the passes' own buffers
// stay within 64 MiB or source plus target bytes, whichever is larger (fewer threads,
// smaller bands, or the other order of the passes; with one thread the down-first order
// holds one input row of floats, at most four times the source's row).
#pragma once

#include <cstdint>

#include "tools_image/picture.h"

namespace tarvo::tools_image {

// The bounds above; 0 means the default, any other value is used as given (tests).
struct ResampleLimits {
  uint64_t tap_table_bytes = 0;
  uint64_t working_bytes = 0;
};

// The picture resampled to `width` × `height` (both at least 1; the caller has checked
// the size against its limits), same layout and bit depth. `threads` 0 picks a count
// from the machine and the picture's size; any other value is used as given (tests),
// fewer when the working budget asks for it.
Picture resample_lanczos3(const Picture& picture, uint32_t width, uint32_t height, unsigned threads = 0,
                          const ResampleLimits& limits = {});

}  // namespace tarvo::tools_image
