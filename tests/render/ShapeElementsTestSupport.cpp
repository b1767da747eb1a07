/*
 * Ties each shape element's name and type code to its render function, so that tests can loop over
 * the table, build an element with defaults(code) and pass it to the entry's render.
 */
#include "ShapeElementsTestSupport.h"

#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

namespace shape_test {

// Captureless lambdas fix renderSpread's third argument and still convert to plain function
// pointers.
const ShapeType kShapeTypes[kShapeTypeCount] = {
    {"Tilted Ellipses", kQFTiltedEllipses, renderTiltedEllipses},
    {"Barrel", kQFBarrel, renderBarrel},
    {"Horizontal Spread", kQFHorizontalSpread,
     [](const QFElementRecord& e, QFRenderContext& c) { return renderSpread(e, c, 0); }},
    {"Rectangular Spread", kQFRectangularSpread,
     [](const QFElementRecord& e, QFRenderContext& c) { return renderSpread(e, c, 1); }},
    {"Vertical PolySpread", kQFVerticalPolySpread, renderVerticalPolySpread},
    {"Guides", kQFGuides, renderGuides},
};

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

} // namespace shape_test
