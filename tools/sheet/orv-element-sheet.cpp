// Draws a contact sheet of every element type at its defaults over black: a
// grid of small frames rendered by the engine as the editor's preview
// renders a flare, each labelled with the type's display name.
//
//   orv-element-sheet OUT.png
//
// The textures come from the resource folders the engine searches
// ($XDG_DATA_HOME, $ORVANE_SHARED_DATA).

#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFGuides.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/TextRenderer.h"

#include <FreeImage.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 480;
constexpr int kCellHeight = 270;
constexpr int kLabelHeight = 30;
constexpr int kColumns = 4;
constexpr int kGap = 4;
constexpr std::uint32_t kGapColour = 0xFF181818;
constexpr float kLabelSize = 17.0f;
constexpr std::uint32_t kLabelColour = 0xFFC8C8C8;

/// Where the light sits, as fractions of the frame's width and height.
struct LightPlace {
    float x;
    float y;
};

/// Up and to the right of the frame's centre, as in the demo picture, so
/// that elements placed along the flare axis show as well.
constexpr LightPlace kLight{0.65f, 0.35f};
/// Aperture Reflection draws only while the light is near a frame edge: at
/// its defaults its spokes reach 6% of the width from a line 5% beyond the
/// edge, and are strongest with the light on that line.
constexpr LightPlace kLightAtRightEdge{1.05f, 0.35f};

LightPlace lightPlaceFor(std::int16_t type)
{
    return type == kQFApertureReflection ? kLightAtRightEdge : kLight;
}

/// The sprite the Image Sprite frame shows: a new Image Sprite has no
/// picture until the user loads one, so the sheet lends it the default
/// flare's caustic.
constexpr const char* kSpriteName = "Caustic_01";

/// Every type code that has a renderer (and so an internal name), in code
/// order.
std::vector<std::int16_t> drawnTypes()
{
    std::vector<std::int16_t> types;
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        if (!elementInternalName(type).empty()) {
            types.push_back(type);
        }
    }
    return types;
}

/// The default flare's sprite of that name, copied into `element`.
bool borrowSprite(const char* name, QFElementRecord& element)
{
    const std::span<const std::uint8_t> data = defaultFlareData();
    const auto flare = std::make_unique<QFFlareRecord>();
    if (!readFlattenedFlare(*flare, data.data(), data.size(), false)) {
        return false;
    }
    for (int i = 0; i < flare->count; ++i) {
        if (elementName(flare->elements[i]) == name) {
            QFElementRecord withImage = flare->elements[i];
            element.image = withImage.image;
            withImage.image.imagePixels = nullptr; // now owned by `element`
            return true;
        }
    }
    return false;
}

/// A black 8-bit frame of one cell (pixels alpha, red, green, blue) and the
/// render context that describes it.
class CellFrame {
public:
    CellFrame(const std::uint8_t* screenTable, LightPlace light)
        : pixels_(static_cast<std::size_t>(kCellWidth) * kCellHeight * 4, 0)
    {
        initRenderContext(context_);
        context_.width = kCellWidth;
        context_.height = kCellHeight;
        context_.bitDepth = 8;
        context_.bytesPerPixel = 4;
        context_.rowBytes = kCellWidth * 4;
        context_.clipRight = kCellWidth;
        context_.clipBottom = kCellHeight;
        context_.pixels = pixels_.data();
        context_.globalTables = screenTable;
        context_.lightX = kCellWidth * light.x;
        context_.lightY = kCellHeight * light.y;
        for (std::size_t i = 0; i < pixels_.size(); i += 4) {
            pixels_[i] = 255;
        }
    }

    /// Draws `element` alone; false when the engine fails.
    bool render(QFElementRecord& element, QFTextureCache& cache)
    {
        const auto flare = std::make_unique<QFFlareRecord>();
        flare->count = 1;
        flare->elements[0] = element;
        if (!profiles_.attach(context_, kCellWidth, context_.scale)) {
            return false;
        }
        QFRenderer renderer{};
        renderer.textureCache = &cache;
        setFlare(renderer, flare.get());
        setRenderContext(renderer, &context_);
        return renderFlarePreview(renderer);
    }

    /// Copies the frame into the sheet with its top-left corner at (left, top).
    void copyTo(ImageBuffer& sheet, int left, int top) const
    {
        for (int y = 0; y < kCellHeight; ++y) {
            const std::uint8_t* from = pixels_.data() + static_cast<std::size_t>(y) * kCellWidth * 4;
            std::uint8_t* to = sheet.pixelAt(left, top + y);
            for (int x = 0; x < kCellWidth; ++x, from += 4, to += 4) {
                to[0] = from[3];
                to[1] = from[2];
                to[2] = from[1];
                to[3] = 255;
            }
        }
    }

private:
    std::vector<std::uint8_t> pixels_;
    QFRenderContext context_{};
    QFProfileBlock profiles_;
};

bool savePng(const ImageBuffer& sheet, const char* path)
{
    FIBITMAP* const bitmap = sheet.toFreeImage();
    if (bitmap == nullptr) {
        return false;
    }
    FIBITMAP* const opaque = FreeImage_ConvertTo24Bits(bitmap);
    FreeImage_Unload(bitmap);
    const bool saved = opaque != nullptr && FreeImage_Save(FIF_PNG, opaque, path) != FALSE;
    FreeImage_Unload(opaque);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-element-sheet OUT.png\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    std::array<std::uint8_t, kScreenTableSize> screenTable{};
    buildScreenTable(screenTable);
    QFTextureCache cache;
    VY::TextRenderer labels(kLabelSize);
    labels.useDefaultFont();
    // Guides draw only once the editor has switched them on.
    guidesEnabled.store(true);

    const std::vector<std::int16_t> types = drawnTypes();
    const int rows = (static_cast<int>(types.size()) + kColumns - 1) / kColumns;
    constexpr int kPitchX = kCellWidth + kGap;
    constexpr int kPitchY = kCellHeight + kLabelHeight + kGap;
    ImageBuffer sheet;
    sheet.allocate(kColumns * kPitchX + kGap, rows * kPitchY + kGap, false);
    sheet.fill(kGapColour);
    int failures = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        QFElementRecord element;
        setElementDefaults(types[i], element);
        if (types[i] == kQFImageSprite && !borrowSprite(kSpriteName, element)) {
            std::fprintf(stderr, "orv-element-sheet: the default flare has no sprite %s\n", kSpriteName);
            ++failures;
        }
        std::string name;
        elementTypeName(types[i], name);
        CellFrame frame(screenTable.data(), lightPlaceFor(types[i]));
        if (!frame.render(element, cache)) {
            std::fprintf(stderr, "orv-element-sheet: %s failed to render\n", name.c_str());
            ++failures;
        }
        const int left = kGap + static_cast<int>(i) % kColumns * kPitchX;
        const int top = kGap + static_cast<int>(i) / kColumns * kPitchY;
        frame.copyTo(sheet, left, top);
        const Rect label{left, top + kCellHeight, left + kCellWidth, top + kCellHeight + kLabelHeight};
        labels.drawAligned(sheet, name.c_str(), label, 1, 1, &kLabelColour, nullptr);
    }
    if (!savePng(sheet, argv[1])) {
        std::fprintf(stderr, "orv-element-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    FreeImage_DeInitialise();
    return failures == 0 ? 0 : 1;
}
