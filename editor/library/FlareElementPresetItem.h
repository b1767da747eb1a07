#pragma once

#include "core/SharedRef.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "editor/library/FlareElementWithPreview.h"

#include <memory>

namespace VY {
class TextRenderer;
}

namespace ORV {

/// The tile of an element preset, 106 x 86: the element's 97 x 64 preview
/// at (4, 4) and its name in the 16-pixel band at the bottom. A built-in
/// element type shares its element with the library's list of built-ins.
class FlareElementPresetItem : public DeletableGridPaneItem {
public:
    static constexpr int kWidth = 106;
    static constexpr int kHeight = 86;
    static constexpr int kNameBandHeight = 16;

    /// Frame {0, 0, 0, 0}, icon offset (-2, 5).
    explicit FlareElementPresetItem(const SharedRef<FlareElementWithPreview>& element);

    /// Keeps the top-left; 106 wide and 86 high.
    void sizeToFit() override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    /// A new reference to the element.
    SharedRef<FlareElementWithPreview> element() const { return element_; }

    /// The text renderer of every element tile (11 points, the default
    /// font), made on first use and kept while a tile or the element
    /// library holds it.
    static std::shared_ptr<VY::TextRenderer> sharedTextRenderer();

private:
    SharedRef<FlareElementWithPreview> element_;
    std::shared_ptr<VY::TextRenderer> renderer_;
};

} // namespace ORV
