#pragma once

#include "flare/QFElementRecord.h"
#include "render/elements/QFGuides.h"

#include <cstdint>

struct QFRenderContext;

namespace shape_test {

/// One shape element type and its renderer.
struct ShapeType {
    const char* name;
    std::int16_t code;
    bool (*render)(const QFElementRecord&, QFRenderContext&);
};

/// Tilted Ellipses, Barrel, Horizontal Spread, Rectangular Spread, Vertical
/// PolySpread and Guides.
inline constexpr int kShapeTypeCount = 6;
extern const ShapeType kShapeTypes[kShapeTypeCount];

/// The element with its type's defaults.
QFElementRecord defaults(std::int16_t type);

/// Switches the Guides element on or off for a test and restores the
/// switch when it goes.
class ScopedGuides {
public:
    explicit ScopedGuides(bool on) noexcept : was_(guidesEnabled.exchange(on)) {}
    ScopedGuides(const ScopedGuides&) = delete;
    ScopedGuides& operator=(const ScopedGuides&) = delete;
    ~ScopedGuides() { guidesEnabled.store(was_); }

private:
    bool was_;
};

} // namespace shape_test
