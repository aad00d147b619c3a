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
#pragma once

#include <cstdint>

#include "tools_image/picture.h"

namespace tarvo::tools_image {

// The picture resampled to `width` × `height` (both at least 1; the caller has checked
// the size against its limits), same layout and bit depth. `threads` 0 picks a count
// from the machine and the picture's size; any other value is used as given (tests).
Picture resample_lanczos3(const Picture& picture, uint32_t width, uint32_t height, unsigned threads = 0);

}  // namespace tarvo::tools_image
