/*
 * Bounds the fill amount; NaN, which clamping passes through, becomes 0.
 */
#include "host/labels.h"

#include <algorithm>
#include <cmath>

namespace tt {

void FillImage::setFillAmount(float f) { fill_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

}  // namespace tt
