#pragma once

#include "core/SharedRef.h"
#include "editor/library/DeletableGridPaneItem.h"
#include "flare/QFFlareRecord.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VY {
class TextRenderer;
}

namespace ORV {

/// The tile of a whole-flare preset: its thumbnail over a name band,
/// 200 x 110. The thumbnail and the flare read from the file arrive
/// together from the thumbnail loader; until then the tile shows
/// "Loading...". Never draggable.
class LensFlarePresetItem : public DeletableGridPaneItem {
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 110;
    static constexpr int kNameBandHeight = 25;

    explicit LensFlarePresetItem(const Rect& frame);

    /// The frame becomes {0, 0, 200, 110}; the grid places the tile.
    void sizeToFit() override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    std::string name() const { return name_; }
    std::string path() const { return path_; }
    /// A new reference to the flare read from the file (empty until the
    /// thumbnail arrived).
    SharedRef<QFFlareRecord> flare() const { return flare_; }
    const SharedRef<ImageBuffer>& thumbnail() const noexcept { return thumbnail_; }
    /// The thumbnail's inset inside the tile (0).
    std::int32_t inset() const noexcept { return inset_; }

    void setName(std::string name) { name_ = std::move(name); }
    void setPath(std::string path) { path_ = std::move(path); }
    /// The delivery of the thumbnail loader: the picture and the flare.
    void setThumbnail(const SharedRef<ImageBuffer>& image, const SharedRef<QFFlareRecord>& flare);

    /// The text renderer of every preset tile (12 points, the default
    /// font), made on first use and kept while a tile or the presets pane
    /// holds it.
    static std::shared_ptr<VY::TextRenderer> sharedTextRenderer();

private:
    std::string name_;
    std::string path_;
    SharedRef<ImageBuffer> thumbnail_;
    std::int32_t inset_ = 0;
    SharedRef<QFFlareRecord> flare_;
    std::shared_ptr<VY::TextRenderer> renderer_;
};

} // namespace ORV
