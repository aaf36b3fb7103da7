// Things that are not characters: the shape of a Visual, dressed up by its `kind` so the items a
// player handles read apart at a glance.
//
// Kinds with their own look: "money" (green banknote), "receipt" (white slip with printed lines),
// "sheet" (paper sheet), "headphone" (band and ear cups), "bus" (body, windows, wheels). Any other
// kind draws the plain shape. Shapes are centred on the object's origin with full extents `size`;
// a "plane" is a thin slab of those extents (flat or upright, as its size says).
#pragma once
#include <string>

#include "app/render/parts.h"

namespace tt::app {

Mesh meshForShape(const std::string& shape);  // unknown shapes draw as boxes

void propParts(const std::string& kind, const std::string& shape, Vec3 size, Vec3 color, Parts& out);

// Kinds that cast a blob shadow (besides characters).
bool castsShadow(const std::string& kind);

}  // namespace tt::app
