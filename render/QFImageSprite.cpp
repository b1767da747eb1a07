#include "render/QFImageSprite.h"

#include "render/QFBlend.h"
#include "render/QFElementRenderers.h"
#include "render/QFFloatToInt.h"
#include "render/QFPixelTraits.h"
#include "render/QFRadialElements.h"
#include "render/QFRenderContext.h"
#include "render/QFSpriteKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

/// The canvas keeps this many pixels free around the resized image.
constexpr float kCanvasMargin = 16.0f;

/// The Gaussian window starts 8 columns and 4 rows into the canvas and is
/// 16 pixels narrower and lower than it.
constexpr int kBlurLeft = 8;
constexpr int kBlurTop = 4;
constexpr int kBlurInset = 16;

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

/// The pixels of the sprite's canvas that land inside the clip rectangle,
/// in frame coordinates and as offsets into the canvas.
struct VisiblePart {
    int frameLeft;
    int frameTop;
    int canvasLeft;
    int canvasTop;
    int columns;
    int rows;
};

std::optional<VisiblePart> visiblePart(const QFRenderContext& context, std::int64_t canvasLeft,
                                       std::int64_t canvasTop, std::int64_t side) noexcept
{
    const std::int64_t left = std::max<std::int64_t>(canvasLeft, context.clipLeft);
    const std::int64_t top = std::max<std::int64_t>(canvasTop, context.clipTop);
    const std::int64_t right = std::min<std::int64_t>(canvasLeft + side, context.clipRight);
    const std::int64_t bottom = std::min<std::int64_t>(canvasTop + side, context.clipBottom);
    if (left >= right || top >= bottom) {
        return std::nullopt;
    }
    // Every value lies within the clip rectangle or the canvas, both far
    // inside int.
    return VisiblePart{static_cast<int>(left),          static_cast<int>(top),
                       static_cast<int>(left - canvasLeft), static_cast<int>(top - canvasTop),
                       static_cast<int>(right - left),  static_cast<int>(bottom - top)};
}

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

/// One canvas row as channel values of the output depth: 8 and 16-bit
/// converted into `buffer`, float used as it is.
const std::uint8_t* depthRow(const float* row, std::uint8_t* buffer, int columns) noexcept
{
    floatToU8Image(row, 0, buffer, 0, columns, 1);
    return buffer;
}

const std::uint16_t* depthRow(const float* row, std::uint16_t* buffer, int columns) noexcept
{
    floatToU16Image(row, 0, buffer, 0, columns, 1);
    return buffer;
}

const float* depthRow(const float* row, float*, int) noexcept
{
    return row;
}

/// Blends the canvas part into the output channel by channel: source = the
/// canvas's red, green or blue, coverage = its alpha, destination alpha =
/// the pixel's own or white when the output has none. Alpha is not written.
template <typename T>
bool blendPart(QFRenderContext& context, const QFFloatImage& part, const VisiblePart& visible, QFBlendMode mode) noexcept
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output)) {
        return false;
    }
    std::unique_ptr<T[]> buffer;
    if constexpr (!std::is_same_v<T, float>) {
        buffer.reset(new (std::nothrow) T[static_cast<std::size_t>(part.width) * 4]);
        if (!buffer) {
            return false;
        }
    }
    const auto blend = blendFor(T{}, mode, context);
    const bool hasAlpha = output.firstChannel == 1;
    const std::ptrdiff_t pixelStep = output.bytesPerPixel / static_cast<std::ptrdiff_t>(sizeof(T));
    for (int r = 0; r < part.height; ++r) {
        const T* source = depthRow(part.row(r), buffer.get(), part.width);
        T* colour = output.colourAt(visible.frameLeft, visible.frameTop + r);
        for (int c = 0; c < part.width; ++c, source += 4, colour += pixelStep) {
            const T alpha = hasAlpha ? colour[-1] : QFPixelTraits<T>::kWhite;
            // Canvas channels are blue, green, red, alpha; output red, green, blue.
            colour[0] = static_cast<T>(blend(colour[0], source[2], alpha, source[3]));
            colour[1] = static_cast<T>(blend(colour[1], source[1], alpha, source[3]));
            colour[2] = static_cast<T>(blend(colour[2], source[0], alpha, source[3]));
        }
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

// ---- Pipeline -----------------------------------------------------------------------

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

/// The resized image centred on the canvas, turned by `rotation` degrees
/// about the canvas point (S / 2, S / 2).
void placeOnCanvas(const QFFloatImage& resized, const QFSpriteGeometry& geometry, float rotation,
                   const QFFloatImage& canvas) noexcept
{
    const int side = geometry.canvasSide;
    const int left = (side - geometry.resizedWidth) / 2;
    const int top = (side - geometry.resizedHeight) / 2;
    // Whole turns change nothing; reducing the angle keeps absurd values
    // from file meaningful.
    const double angle = std::fmod(static_cast<double>(rotation), 360.0);
    if (angle != 0.0) {
        // Rotating the plane that holds the resized image on zeros is the
        // rotation of the bordered canvas, without building it first.
        const double centre = static_cast<double>(side / 2);
        rotateAboutCentre(resized, left, top, canvas, angle, centre, centre);
    } else {
        copyWithBorder(resized, left, top, canvas);
    }
}

/// 4 × floor(blur) Gaussian passes when blur ≥ 1 (blur bounded by
/// kMaxSpriteBlur). False when a pass cannot get its row buffer.
bool blurCanvas(const QFFloatImage& canvas, float blur) noexcept
{
    if (!(blur >= 1.0f)) {
        return true;
    }
    const int passes = 4 * static_cast<int>(std::floor(std::min(blur, kMaxSpriteBlur)));
    const int window = canvas.width - kBlurInset;
    for (int pass = 0; pass < passes; ++pass) {
        if (!gaussian5x5Window(canvas, kBlurLeft, kBlurTop, window, window)) {
            return false;
        }
    }
    return true;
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
    const std::optional<VisiblePart> visible =
        visiblePart(context, std::int64_t{x} - side / 2, std::int64_t{y} - side / 2, side);
    if (!visible) {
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
    const QFFloatImageBuffer canvasBuffer(geometry->canvasSide, geometry->canvasSide);
    if (!canvasBuffer) {
        return true;
    }
    const QFFloatImage canvas = canvasBuffer.view();
    placeOnCanvas(floatBitmapView(resized.get()), *geometry, rotation, canvas);
    resized.reset();
    if (!blurCanvas(canvas, blur)) {
        return true;
    }

    const QFFloatImage part = canvas.part(visible->canvasLeft, visible->canvasTop, visible->columns, visible->rows);
    multiplyChannels(part, {level, level, level, 1.0f});
    const QFBlendMode mode = spriteBlendMode(blendMode);
    visitDepth(context, false,
               [&](auto zero) { return blendPart<decltype(zero)>(context, part, *visible, mode); });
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
