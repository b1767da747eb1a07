#include "render/elements/QFImageSprite.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFSpriteKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace {

/// The canvas keeps this many pixels free around the resized image.
constexpr float kCanvasMargin = 16.0f;

/// `value` limited to [low, high]; NaN gives `low`.
float limited(float value, float low, float high) noexcept
{
    return value >= low ? std::min(value, high) : low;
}

bool hasDrawableImage(const QFElementImage& image) noexcept
{
    return image.imageFormat == kImageFormatBGRA && image.imagePixels != nullptr && image.imageWidth > 0 &&
           image.imageHeight > 0 && std::int64_t{image.imageRowBytes} >= std::int64_t{image.imageWidth} * 4;
}

/// A rectangle of whole pixels, right and bottom exclusive.
struct Box {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;

    bool empty() const noexcept { return left >= right || top >= bottom; }
    Box grown(std::int64_t by) const noexcept { return {left - by, top - by, right + by, bottom + by}; }
    Box meet(const Box& other) const noexcept
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    int width() const noexcept { return static_cast<int>(right - left); }
    int height() const noexcept { return static_cast<int>(bottom - top); }
};

/// Number of Gaussian passes: 4 × floor(blur) when blur ≥ 1, the blur
/// bounded by kMaxSpriteBlur.
int blurPasses(float blur) noexcept
{
    return blur >= 1.0f ? 4 * static_cast<int>(std::floor(std::min(blur, kMaxSpriteBlur))) : 0;
}

/// The S × S canvas of one sprite. Only the part of it that can hold
/// anything but zeros is kept in memory: the resized image where it lands
/// after the rotation, grown by the reach of the blur passes (and two pixels
/// more for the filter to read). Every kernel gives its pixels there exactly
/// the values it gives them on the whole canvas; everywhere else the canvas
/// is zero.
class SpriteCanvas {
public:
    SpriteCanvas(const QFSpriteGeometry& geometry, double angle, int passes) noexcept
        : side_(geometry.canvasSide), left_((side_ - geometry.resizedWidth) / 2),
          top_((side_ - geometry.resizedHeight) / 2), angle_(angle), passes_(passes), region_(keptRegion(geometry)),
          buffer_(region_.empty() ? 0 : region_.width(), region_.empty() ? 0 : region_.height())
    {
    }

    /// False when the kept part cannot be allocated (or the sprite leaves
    /// nothing but zeros).
    bool ready() const noexcept { return static_cast<bool>(buffer_); }

    /// The kept part, in canvas coordinates.
    const Box& region() const noexcept { return region_; }
    QFFloatImage pixels() const noexcept { return buffer_.view(); }

    /// The resized image centred on the canvas, turned by the angle about
    /// the canvas point (S / 2, S / 2).
    void place(const QFFloatImage& resized) const noexcept
    {
        const int left = static_cast<int>(left_ - region_.left);
        const int top = static_cast<int>(top_ - region_.top);
        if (angle_ != 0.0) {
            // Rotating the plane that holds the resized image on zeros is
            // the rotation of the bordered canvas, without building it.
            const double centre = static_cast<double>(side_ / 2);
            rotateAboutCentre(resized, left, top, pixels(), angle_, centre - static_cast<double>(region_.left),
                              centre - static_cast<double>(region_.top));
        } else {
            copyWithBorder(resized, left, top, pixels());
        }
    }

    /// The blur passes; false when a pass cannot get its row buffer.
    bool blur() const noexcept
    {
        if (passes_ == 0) {
            return true;
        }
        // Inside the kept part the filter's window is the canvas's, kept two
        // pixels from the part's edges; what lies between is zero on the
        // whole canvas too.
        const Box window = blurWindow().meet(region_.grown(-2));
        if (window.empty()) {
            multiplyChannels(pixels(), {0.0f, 0.0f, 0.0f, 0.0f});
            return true;
        }
        for (int pass = 0; pass < passes_; ++pass) {
            if (!gaussian5x5Window(pixels(), static_cast<int>(window.left - region_.left),
                                   static_cast<int>(window.top - region_.top), window.width(), window.height())) {
                return false;
            }
        }
        return true;
    }

private:
    Box keptRegion(const QFSpriteGeometry& geometry) const noexcept
    {
        Box content = imageBox(geometry);
        if (passes_ > 0) {
            content = content.grown(2 * std::int64_t{passes_}).meet(blurWindow()).grown(2);
        }
        return content.meet({0, 0, side_, side_});
    }

    /// The Gaussian window: from column 8 and row 4, 16 pixels narrower and
    /// lower than the canvas.
    Box blurWindow() const noexcept { return {8, 4, side_ - 8, side_ - 12}; }

    /// Where the placed (and rotated) image can be other than zero.
    Box imageBox(const QFSpriteGeometry& geometry) const noexcept
    {
        const Box image{left_, top_, left_ + geometry.resizedWidth, top_ + geometry.resizedHeight};
        if (angle_ == 0.0) {
            return image;
        }
        // A canvas pixel is not zero only when its source point lies within
        // the cubic's two-pixel reach of the image; turn that area's corners
        // forward and take their bounds, with a pixel to spare.
        const double radians = angle_ * (std::numbers::pi / 180.0);
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        const double centre = static_cast<double>(side_ / 2);
        double lowX = centre;
        double lowY = centre;
        double highX = centre;
        double highY = centre;
        for (const std::int64_t u : {image.left - 2, image.right + 1}) {
            for (const std::int64_t v : {image.top - 2, image.bottom + 1}) {
                const double du = static_cast<double>(u) - centre;
                const double dv = static_cast<double>(v) - centre;
                const double x = centre + du * cosine + dv * sine;
                const double y = centre - du * sine + dv * cosine;
                lowX = std::min(lowX, x);
                lowY = std::min(lowY, y);
                highX = std::max(highX, x);
                highY = std::max(highY, y);
            }
        }
        return {static_cast<std::int64_t>(std::floor(lowX)) - 1, static_cast<std::int64_t>(std::floor(lowY)) - 1,
                static_cast<std::int64_t>(std::ceil(highX)) + 2, static_cast<std::int64_t>(std::ceil(highY)) + 2};
    }

    std::int64_t side_;
    std::int64_t left_;
    std::int64_t top_;
    double angle_;
    int passes_;
    Box region_;
    QFFloatImageBuffer buffer_;
};

// ---- Blending ---------------------------------------------------------------------

/// The blend callback of an integer depth. The 8-bit screen reads the
/// context's own table, handed in here rather than through shared state, so
/// that renders on several threads never meet.
template <typename Func>
struct IntegerBlend {
    Func func;
    const std::uint8_t* screenTable; ///< set only for the 8-bit screen

    int operator()(int destination, int source, int destinationAlpha, int coverage) const noexcept
    {
        if (screenTable != nullptr) {
            // s' = trunc(coverage / 255 × s); the index wraps as the
            // callback's does.
            const int scaled = truncToInt(static_cast<float>(coverage) / 255.0f * static_cast<float>(source));
            const unsigned index =
                (static_cast<unsigned>(destination) * 256u + static_cast<unsigned>(scaled)) & 0xFFFFu;
            return screenTable[index];
        }
        return func(destination, source, destinationAlpha, coverage, 1.0f);
    }
};

struct FloatBlend {
    QFBlendFuncF func;

    float operator()(float destination, float source, float destinationAlpha, float coverage) const noexcept
    {
        return func(destination, source, destinationAlpha, coverage, 1.0f);
    }
};

IntegerBlend<QFBlendFunc8> blendFor(std::uint8_t, QFBlendMode mode, const QFRenderContext& context) noexcept
{
    const bool tableScreen = mode == QFBlendMode::screen && context.globalTables != nullptr;
    return {blendFunc8(mode), tableScreen ? context.globalTables : nullptr};
}

IntegerBlend<QFBlendFunc16> blendFor(std::uint16_t, QFBlendMode mode, const QFRenderContext&) noexcept
{
    return {blendFunc16(mode), nullptr};
}

FloatBlend blendFor(float, QFBlendMode mode, const QFRenderContext&) noexcept
{
    return {blendFuncF(mode)};
}

/// Canvas pixels as channel values of the output depth: 8 and 16-bit
/// converted into `buffer`, float used as they are.
const std::uint8_t* depthPixels(const float* pixels, std::uint8_t* buffer, int columns) noexcept
{
    floatToU8Image(pixels, 0, buffer, 0, columns, 1);
    return buffer;
}

const std::uint16_t* depthPixels(const float* pixels, std::uint16_t* buffer, int columns) noexcept
{
    floatToU16Image(pixels, 0, buffer, 0, columns, 1);
    return buffer;
}

const float* depthPixels(const float* pixels, float*, int) noexcept
{
    return pixels;
}

/// Blends the visible part of the canvas (frame coordinates; the canvas's
/// top-left pixel at canvasLeft, canvasTop) into the output channel by
/// channel: source = the canvas's red, green or blue, coverage = its alpha,
/// destination alpha = the pixel's own or white when the output has none.
/// Outside the kept part the canvas is zero, and zero is blended too: some
/// blends lift even black by a zero source. Alpha is not written.
template <typename T>
bool blendCanvas(QFRenderContext& context, const SpriteCanvas& canvas, const Box& visible, std::int64_t canvasLeft,
                 std::int64_t canvasTop, QFBlendMode mode) noexcept
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output)) {
        return false;
    }
    const Box kept{canvas.region().left + canvasLeft, canvas.region().top + canvasTop,
                   canvas.region().right + canvasLeft, canvas.region().bottom + canvasTop};
    const Box inner = kept.meet(visible);
    std::unique_ptr<T[]> buffer;
    if constexpr (!std::is_same_v<T, float>) {
        if (!inner.empty()) {
            buffer.reset(new (std::nothrow) T[static_cast<std::size_t>(inner.width()) * 4]);
            if (!buffer) {
                return false;
            }
        }
    }
    const auto blend = blendFor(T{}, mode, context);
    const bool hasAlpha = output.firstChannel == 1;
    const std::ptrdiff_t pixelStep = output.bytesPerPixel / static_cast<std::ptrdiff_t>(sizeof(T));
    const T zero[4] = {};
    const auto blendRun = [&](T* colour, const T* source, std::int64_t count, std::ptrdiff_t sourceStep) {
        for (std::int64_t i = 0; i < count; ++i, source += sourceStep, colour += pixelStep) {
            const T alpha = hasAlpha ? colour[-1] : QFPixelTraits<T>::kWhite;
            // Canvas channels are blue, green, red, alpha; output red, green, blue.
            colour[0] = static_cast<T>(blend(colour[0], source[2], alpha, source[3]));
            colour[1] = static_cast<T>(blend(colour[1], source[1], alpha, source[3]));
            colour[2] = static_cast<T>(blend(colour[2], source[0], alpha, source[3]));
        }
    };
    const QFFloatImage pixels = canvas.pixels();
    for (std::int64_t y = visible.top; y < visible.bottom; ++y) {
        T* colour = output.colourAt(static_cast<int>(visible.left), static_cast<int>(y));
        if (y < inner.top || y >= inner.bottom || inner.empty()) {
            blendRun(colour, zero, visible.right - visible.left, 0);
            continue;
        }
        blendRun(colour, zero, inner.left - visible.left, 0);
        colour += (inner.left - visible.left) * pixelStep;
        const float* const row = pixels.row(static_cast<int>(y - kept.top)) + (inner.left - kept.left) * 4;
        blendRun(colour, depthPixels(row, buffer.get(), inner.width()), inner.right - inner.left, 4);
        colour += (inner.right - inner.left) * pixelStep;
        blendRun(colour, zero, visible.right - inner.right, 0);
    }
    return true;
}

QFBlendMode spriteBlendMode(int blendMode) noexcept
{
    switch (blendMode) {
    case 1: return QFBlendMode::overlay;
    case 2: return QFBlendMode::opaque;
    case 3: return QFBlendMode::multiply;
    default: return QFBlendMode::screen;
    }
}

/// The tinted float copy of the embedded image resized to the geometry, or
/// null. `sourceMissing` tells the caller that the first buffer failed.
FreeImageBitmap tintedResizedImage(const QFElementImage& image, const std::uint8_t tint[3],
                                   const QFSpriteGeometry& geometry, bool& sourceMissing) noexcept
{
    FreeImageBitmap source = allocateFloatBitmap(image.imageWidth, image.imageHeight);
    sourceMissing = source == nullptr;
    if (sourceMissing) {
        return nullptr;
    }
    const QFFloatImage sourceView = floatBitmapView(source.get());
    convertBgra8ToFloat(image.imagePixels, image.imageRowBytes, sourceView);
    if (tint[0] != 255 || tint[1] != 255 || tint[2] != 255) {
        multiplyChannels(sourceView, {static_cast<float>(tint[2]) / 255.0f, static_cast<float>(tint[1]) / 255.0f,
                                      static_cast<float>(tint[0]) / 255.0f, 1.0f});
    }
    return resizeCubicBSpline(source.get(), geometry.resizedWidth, geometry.resizedHeight);
}

} // namespace

std::optional<QFSpriteGeometry> spriteGeometry(int frameWidth, int frameHeight, std::int32_t imageWidth,
                                               std::int32_t imageHeight, float scaleX, float scaleY) noexcept
{
    if (frameWidth <= 0 || frameHeight <= 0 || imageWidth <= 0 || imageHeight <= 0 || !allFinite(scaleX, scaleY) ||
        std::int64_t{imageWidth} * imageHeight > kMaxSpritePixels) {
        return std::nullopt;
    }
    const float base = static_cast<float>(std::max(frameWidth, frameHeight)) / 10.0f;
    const float width = static_cast<float>(imageWidth);
    const float height = static_cast<float>(imageHeight);
    // The longer side gets trunc(M) pixels, the shorter one its share of it.
    const float baseWidth = std::trunc(imageWidth >= imageHeight ? base : width / height * base);
    const float baseHeight = std::trunc(imageHeight >= imageWidth ? base : height / width * base);
    const float factorX = std::max(baseWidth / width * scaleX, 0.01f);
    const float factorY = std::max(baseHeight / height * scaleY, 0.01f);
    const float resizedWidth = std::floor(width * factorX);
    const float resizedHeight = std::floor(height * factorY);
    if (resizedWidth < 1.0f || resizedHeight < 1.0f ||
        static_cast<double>(resizedWidth) * static_cast<double>(resizedHeight) > static_cast<double>(kMaxSpritePixels)) {
        return std::nullopt;
    }
    // S = trunc(hypot(Rw, Rh) + 16), made even.
    std::int64_t side = static_cast<std::int64_t>(std::hypot(resizedWidth, resizedHeight) + kCanvasMargin);
    side += side % 2;
    if (side * side > kMaxSpritePixels) {
        return std::nullopt;
    }
    return QFSpriteGeometry{factorX, factorY, static_cast<std::int32_t>(resizedWidth),
                            static_cast<std::int32_t>(resizedHeight), static_cast<std::int32_t>(side)};
}

bool drawSprite(QFRenderContext& context, float scaleX, float scaleY, float rotation, int x, int y,
                const std::uint8_t tint[3], float blur, float level, int blendMode, const QFElementImage& image)
{
    if (!hasDrawableImage(image) || !allFinite(rotation, blur, level)) {
        return true;
    }
    const std::optional<QFSpriteGeometry> geometry =
        spriteGeometry(context.width, context.height, image.imageWidth, image.imageHeight, scaleX, scaleY);
    if (!geometry) {
        return true;
    }
    const std::int64_t side = geometry->canvasSide;
    const std::int64_t canvasLeft = std::int64_t{x} - side / 2;
    const std::int64_t canvasTop = std::int64_t{y} - side / 2;
    const Box visible = Box{canvasLeft, canvasTop, canvasLeft + side, canvasTop + side}.meet(
        {context.clipLeft, context.clipTop, context.clipRight, context.clipBottom});
    if (visible.empty()) {
        return true;
    }

    bool sourceMissing = false;
    FreeImageBitmap resized = tintedResizedImage(image, tint, *geometry, sourceMissing);
    if (sourceMissing) {
        return false;
    }
    if (resized == nullptr) {
        return true;
    }
    // Whole turns change nothing; reducing the angle keeps absurd values
    // from files meaningful.
    const SpriteCanvas canvas(*geometry, std::fmod(static_cast<double>(rotation), 360.0), blurPasses(blur));
    if (!canvas.ready()) {
        return true;
    }
    canvas.place(floatBitmapView(resized.get()));
    resized.reset();
    if (!canvas.blur()) {
        return true;
    }
    const Box levelled = canvas.region().meet(
        {visible.left - canvasLeft, visible.top - canvasTop, visible.right - canvasLeft, visible.bottom - canvasTop});
    if (!levelled.empty()) {
        multiplyChannels(canvas.pixels().part(static_cast<int>(levelled.left - canvas.region().left),
                                              static_cast<int>(levelled.top - canvas.region().top), levelled.width(),
                                              levelled.height()),
                         {level, level, level, 1.0f});
    }
    const QFBlendMode mode = spriteBlendMode(blendMode);
    visitDepth(context, false, [&](auto zero) {
        return blendCanvas<decltype(zero)>(context, canvas, visible, canvasLeft, canvasTop, mode);
    });
    return true;
}

bool renderImageSprite(const QFElementRecord& element, QFRenderContext& context)
{
    const QFCentre position = elementPosition(element, context);
    // Element values come from files: anything that is not a number draws
    // nothing rather than reaching a conversion.
    if (context.width <= 0 || context.height <= 0 ||
        !allFinite(position.x, position.y, element.brightness, element.scale, element.ext[0], element.angle,
                   element.softness, context.brightness, context.scale, context.colorR, context.colorG,
                   context.colorB)) {
        return true;
    }
    const float dx = context.centreX - position.x;
    const float dy = context.centreY - position.y;

    float level = element.brightness * context.brightness;
    float rotation = element.angle;
    if (element.check2 != 0 && dy != 0.0f) {
        // 3.1415, not pi: the sprite's own constant.
        rotation = rotation + std::atan2(dy, -dx) / 3.1415f * 180.0f;
    }
    if (element.sides > 0) {
        const float width = static_cast<float>(context.width);
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float u = distance / width > 0.5f ? 1.0f : 2.0f * distance / width;
        const float v = static_cast<float>(element.count - 50) / 50.0f;
        const float fade = v < 0.0f ? std::fabs(v) * u : (1.0f - u) * v;
        level = level * ((1.0f - std::fabs(v)) + fade);
    }
    level = limited(level, 0.0f, 20.0f);

    const auto tintByte = [&](float colour, std::uint8_t tint) {
        const float value = element.brightness * colour * static_cast<float>(tint) * level;
        return static_cast<std::uint8_t>(limited(value, 0.0f, 255.0f));
    };
    const std::uint8_t tint[3] = {tintByte(context.colorR, element.color1.r), tintByte(context.colorG, element.color1.g),
                                  tintByte(context.colorB, element.color1.b)};
    const float scaleX = limited(context.scale * element.scale, 0.01f, 20.0f);
    const float scaleY = limited(context.scale * element.ext[0], 0.01f, 20.0f);
    const int blendMode = std::clamp(truncClamped<int>(element.blend), 0, 4);
    // An element without a BGRA image draws nothing (drawSprite checks).
    return drawSprite(context, scaleX, scaleY, rotation, truncClamped<int>(position.x),
                      truncClamped<int>(position.y), tint, element.softness, level, blendMode, element.image);
}
