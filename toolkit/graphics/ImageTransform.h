#pragma once

#include "toolkit/graphics/ImageBuffer.h"

/// m becomes m x n (3 x 3, row-major). Entries equal to 0 contribute
/// nothing and entries equal to 1 pass the other factor on unchanged.
void multiplyMatrix3x3(double m[9], const double n[9]);

/// Draws `sourceArea` of `source` rotated by `angle` radians about the
/// source point (srcCentreX, srcCentreY), which lands on (dstCentreX,
/// dstCentreY) of `target`. Every target pixel of the rotated area's
/// bounding box is replaced (not blended) by a bilinear sample of the
/// source; samples outside the source image are transparent black.
void drawImageTransformed(ImageBuffer& target, const ImageBuffer& source, const Rect& sourceArea, double angle,
                          double srcCentreX, double srcCentreY, double dstCentreX, double dstCentreY);
