// The lane dump of the four-lane math; the vector routines themselves are
// inline in the header.
#include "core/sse_math.h"

#include "mex.h"

void debug_m128(__m128 v) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    mexPrintf("<%e %e %e %e>\n", static_cast<double>(lanes[0]), static_cast<double>(lanes[1]),
              static_cast<double>(lanes[2]), static_cast<double>(lanes[3]));
}
