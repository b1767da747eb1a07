#include "render/elements/QFImageSprite.h"

#include "render/base/QFContentDigest.h"
#include "render/base/QFFloatToInt.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/base/QFSetupKinds.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/elements/QFSpriteVisibleSource.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFPartialResize.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFSpriteKernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <span>
#include <type_traits>
#include <vector>

#include <xmmintrin.h>

namespace {

/// The canvas keeps this many pixels free around the resized image.
constexpr float kCanvasMargin = 16.0f;

/// Rows each part of the turn and of the conversion takes; the parts run
/// side by side on the pass's threads.
constexpr int kRowsPerPart = 32;

/// Bytes a window of the turn takes at most, unless one row takes more: a
/// set-up's windows are in memory on every thread at once.
constexpr std::size_t kWindowBytes = std::size_t{128} * 1024;

/// Rows a window of `width` pixels takes: up to kRowsPerPart, fewer for
/// wide sprites, at least one.
int windowRows(int width) noexcept
{
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 1)) * 4 * sizeof(float);
    return static_cast<int>(std::clamp<std::size_t>(kWindowBytes / rowBytes, 1, kRowsPerPart));
}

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

/// The S × S canvas of one sprite and the parts of it a picture is made
/// for. The canvas can hold anything but zeros only where the resized image
/// lands after the turn, grown by the reach of the blur passes: its kept
/// part. A picture is made for a part of that, its region; every kernel
/// gives the pixels there exactly the values it gives them on the whole
/// canvas.
class SpriteCanvas {
public:
    SpriteCanvas(const QFSpriteGeometry& geometry, double angle, int passes) noexcept
        : side_(geometry.canvasSide), left_((side_ - geometry.resizedWidth) / 2),
          top_((side_ - geometry.resizedHeight) / 2), resizedWidth_(geometry.resizedWidth),
          resizedHeight_(geometry.resizedHeight), angle_(angle), passes_(passes), kept_(keptPart())
    {
    }

    /// Where the canvas can hold anything but zeros (canvas coordinates).
    const Box& kept() const noexcept { return kept_; }
    std::int64_t side() const noexcept { return side_; }
    int passes() const noexcept { return passes_; }

    /// The canvas pixels that pixels of `part` of the resized image can
    /// reach through the turn and the blur.
    Box reachOf(const Box& part) const noexcept
    {
        Box reach = placedBox(part);
        if (passes_ > 0) {
            reach = reach.grown(2 * std::int64_t{passes_}).meet(blurWindow());
        }
        return reach.meet(kept_);
    }

    /// The canvas pixels that must be made, turned and blurred for the
    /// pixels of `region` to get their values: the region itself, or grown
    /// by the blur's reach (two pixels a pass, and two for the filter to
    /// read) within the kept part.
    Box workFor(const Box& region) const noexcept
    {
        if (passes_ == 0) {
            return region;
        }
        return region.grown(2 * std::int64_t{passes_} + 2).meet(kept_);
    }

    /// The part of the resized image whose pixels the canvas pixels of
    /// `work` are made from (before any blur): the image under them, or,
    /// turned, every pixel a tap of their cubic samples reads.
    Box sourceOf(const Box& work) const noexcept
    {
        const Box image{0, 0, resizedWidth_, resizedHeight_};
        if (work.empty()) {
            return {0, 0, 0, 0};
        }
        if (angle_ == 0.0) {
            return Box{work.left - left_, work.top - top_, work.right - left_, work.bottom - top_}.meet(image);
        }
        // A canvas pixel samples the image at its point turned back about the
        // canvas centre, with taps from one before to two after it.
        const double centre = static_cast<double>(side_ / 2);
        double lowU = std::numeric_limits<double>::infinity();
        double lowV = lowU;
        double highU = -lowU;
        double highV = -lowU;
        for (const std::int64_t x : {work.left, work.right - 1}) {
            for (const std::int64_t y : {work.top, work.bottom - 1}) {
                const double dx = static_cast<double>(x) - centre;
                const double dy = static_cast<double>(y) - centre;
                const double u = centre - static_cast<double>(left_) + (dx * cosine() - dy * sine());
                const double v = centre - static_cast<double>(top_) + (dx * sine() + dy * cosine());
                lowU = std::min(lowU, u);
                lowV = std::min(lowV, v);
                highU = std::max(highU, u);
                highV = std::max(highV, v);
            }
        }
        return Box{static_cast<std::int64_t>(std::floor(lowU)) - 2, static_cast<std::int64_t>(std::floor(lowV)) - 2,
                   static_cast<std::int64_t>(std::floor(highU)) + 4, static_cast<std::int64_t>(std::floor(highV)) + 4}
            .meet(image);
    }

    /// Writes the canvas pixels of `window` (canvas coordinates; `pixels`
    /// holds them) from `resized`, the part of the resized image from
    /// (resizedLeft, resizedTop) on: the resized image centred on the
    /// canvas, turned by the angle about the canvas point (S / 2, S / 2).
    /// When `written` is given (a span per window row), it tells where each
    /// row may hold other than zeros.
    void place(const QFFloatImage& resized, int resizedLeft, int resizedTop, const Box& window,
               const QFFloatImage& pixels, std::span<QFColumnSpan> written = {}) const noexcept
    {
        const int left = static_cast<int>(left_ - window.left);
        const int top = static_cast<int>(top_ - window.top);
        if (angle_ != 0.0) {
            // Rotating the plane that holds the resized image on zeros is
            // the rotation of the bordered canvas, without building it; a
            // window of it has all points moved by whole pixels.
            const double centre = static_cast<double>(side_ / 2);
            rotateAboutCentre(resized, left, top, pixels, angle_, centre - static_cast<double>(window.left),
                              centre - static_cast<double>(window.top), written, resizedLeft, resizedTop);
        } else {
            copyWithBorder(resized, left + resizedLeft, top + resizedTop, pixels, written);
        }
    }

    /// The blur passes over `pixels`, which hold the canvas's `work` part
    /// (as workFor gives it); false when a pass cannot get its row buffer.
    bool blur(const QFFloatImage& pixels, const Box& work) const noexcept
    {
        if (passes_ == 0) {
            return true;
        }
        // Inside the part the filter's window is the canvas's, kept two
        // pixels from the part's edges: what lies between is zero on the
        // whole canvas too, or, inside the kept part, more than the blur's
        // reach away from the region the part was made for.
        const Box window = blurWindow().meet(work.grown(-2));
        if (window.empty()) {
            multiplyChannels(pixels, {0.0f, 0.0f, 0.0f, 0.0f});
            return true;
        }
        for (int pass = 0; pass < passes_; ++pass) {
            if (!gaussian5x5Window(pixels, static_cast<int>(window.left - work.left),
                                   static_cast<int>(window.top - work.top), window.width(), window.height())) {
                return false;
            }
        }
        return true;
    }

private:
    double radians() const noexcept { return angle_ * (std::numbers::pi / 180.0); }
    double cosine() const noexcept { return std::cos(radians()); }
    double sine() const noexcept { return std::sin(radians()); }

    Box keptPart() const noexcept
    {
        Box content = placedBox({0, 0, resizedWidth_, resizedHeight_});
        if (passes_ > 0) {
            content = content.grown(2 * std::int64_t{passes_}).meet(blurWindow()).grown(2);
        }
        return content.meet({0, 0, side_, side_});
    }

    /// The Gaussian window: from column 8 and row 4, 16 pixels narrower and
    /// lower than the canvas.
    Box blurWindow() const noexcept { return {8, 4, side_ - 8, side_ - 12}; }

    /// Where `part` of the resized image, placed on the canvas (and
    /// turned), can make canvas pixels other than zero.
    Box placedBox(const Box& part) const noexcept
    {
        const Box image{left_ + part.left, top_ + part.top, left_ + part.right, top_ + part.bottom};
        if (angle_ == 0.0 || image.empty()) {
            return image;
        }
        // A canvas pixel is not zero only when its source point lies within
        // the cubic's two-pixel reach of the image; turn that area's corners
        // forward and take their bounds, with a pixel to spare.
        const double centre = static_cast<double>(side_ / 2);
        double lowX = std::numeric_limits<double>::infinity();
        double lowY = lowX;
        double highX = -lowX;
        double highY = -lowX;
        for (const std::int64_t u : {image.left - 2, image.right + 1}) {
            for (const std::int64_t v : {image.top - 2, image.bottom + 1}) {
                const double du = static_cast<double>(u) - centre;
                const double dv = static_cast<double>(v) - centre;
                const double x = centre + du * cosine() + dv * sine();
                const double y = centre - du * sine() + dv * cosine();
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
    std::int64_t resizedWidth_;
    std::int64_t resizedHeight_;
    double angle_;
    int passes_;
    Box kept_;
};

// ---- The sprite's picture ----------------------------------------------------------

/// The sprite as it is blended: the part of its canvas it was made for
/// (`region`, in canvas coordinates: where it lands in the frame and can
/// change pixels; everywhere else the canvas blends as zeros do) with the
/// level applied, in the channels of the output depth (blue, green, red,
/// alpha; 8 and 16 bits converted, float as it is), each row held only from
/// its first to its last pixel that is not all zeros. It depends on the
/// picture, the tint, the frame's size, the scales, the angle, the blur and
/// the level, and on where the sprite is placed only while its canvas
/// crosses the frame's edge: a moving light inside the frame reuses it.
class SpritePicture : public QFSetup {
public:
    enum class Outcome { drawn, nothing, sourceMissing };

    /// A row of the region: pixels [first, first + count) are held.
    struct Row {
        int first = 0;
        int count = 0;
        std::size_t offset = 0;               ///< bytes into the values of the part that made it
        const std::uint8_t* values = nullptr; ///< its values, once the picture has them
    };

    explicit SpritePicture(Outcome outcome) noexcept : outcome_(outcome) {}
    SpritePicture(const Box& region, int depth)
        : outcome_(Outcome::drawn), region_(region), depth_(depth), rows_(static_cast<std::size_t>(region.height()))
    {
    }

    Outcome outcome() const noexcept { return outcome_; }
    const Box& region() const noexcept { return region_; }
    int depth() const noexcept { return depth_; }
    std::size_t pixelBytes() const noexcept { return 4u * static_cast<std::size_t>(depth_ / 8); }
    const Row& row(int y) const noexcept { return rows_[static_cast<std::size_t>(y)]; }
    template <typename T>
    const T* values(const Row& row) const noexcept
    {
        return reinterpret_cast<const T*>(row.values);
    }

    /// Takes the rows [first, first + rows.size()) made by one part, with
    /// their values (offsets relative to `values`), which the picture keeps
    /// as they are: the parts hand theirs in side by side.
    void addRows(int first, const std::vector<Row>& rows, std::vector<std::uint8_t>&& values)
    {
        const std::lock_guard lock(mutex_);
        parts_.push_back(std::move(values));
        const std::vector<std::uint8_t>& kept = parts_.back();
        valueBytes_ += kept.size();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Row row = rows[i];
            row.values = kept.data() + row.offset;
            rows_[static_cast<std::size_t>(first) + i] = row;
        }
    }

    std::size_t byteSize() const noexcept override
    {
        return outcome_ == Outcome::drawn ? valueBytes_ + rows_.size() * sizeof(Row) : 0;
    }
    bool worthKeeping() const noexcept override { return outcome_ == Outcome::drawn; }

private:
    Outcome outcome_;
    Box region_{};
    int depth_ = 0;
    std::vector<Row> rows_;
    std::vector<std::vector<std::uint8_t>> parts_; ///< the values of each part's rows
    std::size_t valueBytes_ = 0;
    std::mutex mutex_;
};

/// The canvas's float pixels times the level (alpha kept) in the depth's
/// channels: 8-bit rounded, 16-bit truncated, float as they are.
void convertRow(const float* from, std::uint8_t* to, int columns, float level) noexcept
{
    for (int i = 0; i < columns * 4; i += 4) {
        for (int c = 0; c < 3; ++c) {
            to[i + c] = unitToByte(from[i + c] * level);
        }
        to[i + 3] = unitToByte(from[i + 3]);
    }
}

void convertRow(const float* from, std::uint16_t* to, int columns, float level) noexcept
{
    for (int i = 0; i < columns * 4; i += 4) {
        for (int c = 0; c < 3; ++c) {
            to[i + c] = unitToU16(from[i + c] * level);
        }
        to[i + 3] = unitToU16(from[i + 3]);
    }
}

void convertRow(const float* from, float* to, int columns, float level) noexcept
{
    for (int i = 0; i < columns * 4; i += 4) {
        for (int c = 0; c < 3; ++c) {
            to[i + c] = from[i + c] * level;
        }
        to[i + 3] = from[i + 3];
    }
}

/// Converts rows of the kept part (region-wide float rows in `window`, the
/// first being region row `first`) into the picture, each cut to its pixels
/// that are not all zeros. `written` (a span per window row, or empty for
/// all columns) tells where the rows may hold other than zeros: only those
/// columns are converted and searched.
template <typename T>
void keepRows(const QFFloatImage& window, int first, float level, SpritePicture& picture,
              std::span<const QFColumnSpan> written = {})
{
    std::vector<T> converted(static_cast<std::size_t>(window.width) * 4);
    std::vector<SpritePicture::Row> rows(static_cast<std::size_t>(window.height));
    std::vector<std::uint8_t> values;
    const auto isZero = [](const T* pixel) {
        const T zero[4] = {};
        return std::memcmp(pixel, zero, sizeof zero) == 0;
    };
    // A zero pixel converts to zero unless the level is a negative zero (a
    // float -0.0 is kept): then every column is searched.
    const float zeroPixel[4] = {};
    convertRow(zeroPixel, converted.data(), 1, level);
    const bool spansHold = !written.empty() && isZero(converted.data());
    for (int y = 0; y < window.height; ++y) {
        const QFColumnSpan span = spansHold ? written[static_cast<std::size_t>(y)] : QFColumnSpan{0, window.width};
        const int columns = span.end - span.begin;
        convertRow(window.row(y) + static_cast<std::ptrdiff_t>(span.begin) * 4, converted.data(), columns, level);
        int begin = 0;
        int end = columns;
        while (begin < end && isZero(converted.data() + static_cast<std::ptrdiff_t>(begin) * 4)) {
            ++begin;
        }
        while (end > begin && isZero(converted.data() + static_cast<std::ptrdiff_t>(end - 1) * 4)) {
            --end;
        }
        SpritePicture::Row& row = rows[static_cast<std::size_t>(y)];
        // A row of zeros starts past the region's end, however much of it
        // was searched.
        row.first = end > begin ? span.begin + begin : window.width;
        row.count = end - begin;
        row.offset = values.size();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(converted.data() + static_cast<std::ptrdiff_t>(begin) * 4);
        values.insert(values.end(), bytes, bytes + static_cast<std::size_t>(row.count) * 4u * sizeof(T));
    }
    picture.addRows(first, rows, std::move(values));
}

// ---- Blending ---------------------------------------------------------------------

/// The blend of an integer depth. The 8-bit screen reads the context's own
/// table, handed in here rather than through shared state, so that renders
/// on several threads never meet.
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

/// Whether blending a zero source at zero coverage leaves every pixel as it
/// is: at 8 bits in every mode (the screen table's column of zeros is the
/// identity in every table of its formula; checked all the same), at 16 bits
/// in every mode but the screen, which lifts by one. Float is always
/// blended: its screen rounds.
template <typename T>
bool zeroLeavesPixels(QFBlendMode mode, const QFRenderContext& context) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return mode != QFBlendMode::screen || context.globalTables == nullptr ||
               QFPixelTraits<std::uint8_t>::zeroScreenKeepsOutput(context.globalTables);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return mode != QFBlendMode::screen;
    } else {
        return false;
    }
}

/// The screen of the 16-bit and float outputs, called directly rather
/// than through a blend callback, so that the pixel loop inlines it: a
/// sprite screens even its zeros over the whole box at these depths.
struct DeepScreen {
    int operator()(int destination, int source, int destinationAlpha, int coverage) const noexcept
    {
        return screenBlend16(destination, source, destinationAlpha, coverage, 1.0f);
    }
    float operator()(float destination, float source, float destinationAlpha, float coverage) const noexcept
    {
        return screenBlendF(destination, source, destinationAlpha, coverage, 1.0f);
    }
};

/// The float screen of `count` canvas pixels (blue, green, red, alpha;
/// `sourceStep` floats apart) over output pixels of alpha, red, green, blue
/// from `pixel` on, four channels to a register: each colour channel is
/// screenBlendF's arithmetic, lane for lane, and alpha is kept.
void screenFloatRun(float* pixel, const float* source, std::int64_t count, std::ptrdiff_t sourceStep) noexcept
{
    const __m128 one = _mm_set1_ps(1.0f);
    for (std::int64_t i = 0; i < count; ++i, source += sourceStep, pixel += 4) {
        const __m128 canvas = _mm_loadu_ps(source);
        const __m128 output = _mm_loadu_ps(pixel);
        // Lanes alpha, red, green, blue of the canvas; its alpha is the
        // coverage of all three colours.
        const __m128 colours = _mm_shuffle_ps(canvas, canvas, _MM_SHUFFLE(0, 1, 2, 3));
        const __m128 coverage = _mm_shuffle_ps(canvas, canvas, _MM_SHUFFLE(3, 3, 3, 3));
        // min(x, 1) as std::min(x, 1.0f): one < x ? one : x, x itself when NaN.
        const __m128 lifted = _mm_sub_ps(one, _mm_min_ps(one, _mm_mul_ps(coverage, colours)));
        const __m128 kept = _mm_sub_ps(one, _mm_min_ps(one, output));
        const __m128 screened = _mm_sub_ps(one, _mm_mul_ps(lifted, kept));
        _mm_storeu_ps(pixel, _mm_move_ss(screened, output));
    }
}

/// Blends the visible part of the sprite's canvas (frame coordinates; the
/// canvas's top-left pixel at canvasLeft, canvasTop) into the output channel
/// by channel: source = the canvas's red, green or blue, coverage = its
/// alpha, destination alpha = the pixel's own or white when the output has
/// none. Where the canvas is zero, zero is blended too when that changes a
/// pixel: some blends lift even black by a zero source. Alpha is not written.
template <typename T, typename Blend>
bool blendCanvasWith(QFRenderContext& context, const SpritePicture& picture, const Box& visible,
                     std::int64_t canvasLeft, std::int64_t canvasTop, QFBlendMode mode, const Blend& blend) noexcept
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output) || picture.depth() != QFPixelTraits<T>::kBitDepth) {
        return false;
    }
    const Box kept{picture.region().left + canvasLeft, picture.region().top + canvasTop,
                   picture.region().right + canvasLeft, picture.region().bottom + canvasTop};
    const bool zerosBlend = !zeroLeavesPixels<T>(mode, context);
    const bool hasAlpha = output.firstChannel == 1;
    const std::ptrdiff_t pixelStep = output.bytesPerPixel / static_cast<std::ptrdiff_t>(sizeof(T));
    const T zero[4] = {};
    const auto blendRun = [&](T* colour, const T* source, std::int64_t count, std::ptrdiff_t sourceStep) {
        if constexpr (std::is_same_v<T, float> && std::is_same_v<Blend, DeepScreen>) {
            if (hasAlpha && pixelStep == 4) {
                screenFloatRun(colour - 1, source, count, sourceStep);
                return;
            }
        }
        for (std::int64_t i = 0; i < count; ++i, source += sourceStep, colour += pixelStep) {
            const T alpha = hasAlpha ? colour[-1] : QFPixelTraits<T>::kWhite;
            // Canvas channels are blue, green, red, alpha; output red, green, blue.
            colour[0] = static_cast<T>(blend(colour[0], source[2], alpha, source[3]));
            colour[1] = static_cast<T>(blend(colour[1], source[1], alpha, source[3]));
            colour[2] = static_cast<T>(blend(colour[2], source[0], alpha, source[3]));
        }
    };
    const auto blendZeros = [&](std::int64_t y, std::int64_t from, std::int64_t to) {
        if (zerosBlend && from < to) {
            blendRun(output.colourAt(static_cast<int>(from), static_cast<int>(y)), zero, to - from, 0);
        }
    };
    for (std::int64_t y = visible.top; y < visible.bottom; ++y) {
        if (y < kept.top || y >= kept.bottom) {
            blendZeros(y, visible.left, visible.right);
            continue;
        }
        const SpritePicture::Row& row = picture.row(static_cast<int>(y - kept.top));
        const std::int64_t spanLeft = std::clamp(kept.left + row.first, visible.left, visible.right);
        const std::int64_t spanRight = std::clamp(kept.left + row.first + row.count, spanLeft, visible.right);
        blendZeros(y, visible.left, spanLeft);
        if (spanLeft < spanRight) {
            const T* const source = picture.values<T>(row) + (spanLeft - kept.left - row.first) * 4;
            blendRun(output.colourAt(static_cast<int>(spanLeft), static_cast<int>(y)), source, spanRight - spanLeft, 4);
        }
        blendZeros(y, spanRight, visible.right);
    }
    return true;
}

template <typename T>
bool blendCanvas(QFRenderContext& context, const SpritePicture& picture, const Box& visible, std::int64_t canvasLeft,
                 std::int64_t canvasTop, QFBlendMode mode) noexcept
{
    if constexpr (!std::is_same_v<T, std::uint8_t>) {
        if (mode == QFBlendMode::screen) {
            return blendCanvasWith<T>(context, picture, visible, canvasLeft, canvasTop, mode, DeepScreen{});
        }
    }
    return blendCanvasWith<T>(context, picture, visible, canvasLeft, canvasTop, mode, blendFor(T{}, mode, context));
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

/// What a sprite's picture depends on, besides its placement.
struct SpriteInputs {
    const QFElementImage& image;
    QFSpriteGeometry geometry;
    double angle;
    int passes;
    float level;
    std::uint8_t tint[3];
};

/// The part of the embedded image `resize` reads, tinted, as the resize's
/// source.
QFTintedBgra8 tintedSource(const QFElementImage& image, const std::uint8_t tint[3], const QFPixelRect& part) noexcept
{
    return {image.imagePixels + static_cast<std::ptrdiff_t>(part.top) * image.imageRowBytes +
                static_cast<std::ptrdiff_t>(part.left) * 4,
            image.imageRowBytes,
            {static_cast<float>(tint[2]) / 255.0f, static_cast<float>(tint[1]) / 255.0f,
             static_cast<float>(tint[0]) / 255.0f, 1.0f}};
}

/// The canvas pixels (canvas coordinates) a picture has to be made for:
/// those of the kept part inside `frame` that a part of the source able to
/// change an output pixel can reach. Empty when no canvas pixel there can
/// blend otherwise than a zero.
Box changingRegion(const SpriteInputs& inputs, const SpriteCanvas& canvas, const Box& frame, QFBlendMode mode,
                   const QFRenderContext& context)
{
    const Box wanted = canvas.kept().meet(frame);
    if (wanted.empty()) {
        return wanted;
    }
    const QFSpriteLight light{{inputs.tint[0], inputs.tint[1], inputs.tint[2]}, inputs.level, inputs.angle != 0.0,
                              context.bitDepth, mode};
    const QFChangingSource source = changingSource(QFBgraBlockMaxima(inputs.image), light, inputs.image.imageWidth,
                                                   inputs.image.imageHeight);
    if (source.none()) {
        return {0, 0, 0, 0};
    }
    // A source pixel reaches the resized pixels whose filter windows hold
    // it: at most the filter's reach (two source pixels, or two output
    // pixels when shrinking) and a pixel more each way.
    const auto resizedPart = [&](const QFPixelRect& part) {
        const double scaleX = static_cast<double>(inputs.geometry.resizedWidth) / inputs.image.imageWidth;
        const double scaleY = static_cast<double>(inputs.geometry.resizedHeight) / inputs.image.imageHeight;
        const double reachX = (scaleX < 1.0 ? 2.0 / scaleX : 2.0) + 2.0;
        const double reachY = (scaleY < 1.0 ? 2.0 / scaleY : 2.0) + 2.0;
        return Box{static_cast<std::int64_t>(std::floor((part.left - reachX) * scaleX)) - 1,
                   static_cast<std::int64_t>(std::floor((part.top - reachY) * scaleY)) - 1,
                   static_cast<std::int64_t>(std::ceil((part.right + reachX) * scaleX)) + 1,
                   static_cast<std::int64_t>(std::ceil((part.bottom + reachY) * scaleY)) + 1}
            .meet({0, 0, inputs.geometry.resizedWidth, inputs.geometry.resizedHeight});
    };
    return wanted.meet(canvas.reachOf(resizedPart(source.colour))).meet(canvas.reachOf(resizedPart(source.coverage)));
}

QFSetupKey spriteKey(const SpriteInputs& inputs, const Box& region, const QFRenderContext& context)
{
    QFSetupKey key(kSpriteCanvasSetup);
    key.add(context.bitDepth).add(inputs.geometry).add(inputs.angle).add(inputs.passes).add(inputs.level);
    key.add(inputs.tint).add(inputs.image.imageWidth).add(inputs.image.imageHeight).add(region);
    // The picture's pixels by their digest: a copy of every sprite's picture
    // in its key would be kept as long as its set-up.
    const std::size_t rowBytes = static_cast<std::size_t>(inputs.image.imageWidth) * 4u;
    QFContentDigest pixels;
    for (std::int32_t y = 0; y < inputs.image.imageHeight; ++y) {
        pixels.add({inputs.image.imagePixels + static_cast<std::ptrdiff_t>(y) * inputs.image.imageRowBytes, rowBytes});
    }
    key.add(pixels.value());
    return key;
}

/// The sprite's picture over `region` of its canvas.
std::shared_ptr<const SpritePicture> makeSpritePicture(const SpriteInputs& inputs, const SpriteCanvas& canvas,
                                                       const Box& region, const QFRenderContext& context)
{
    using Outcome = SpritePicture::Outcome;
    auto picture = std::make_shared<SpritePicture>(region, context.bitDepth);
    const Box work = canvas.workFor(region);
    const Box needed = canvas.sourceOf(work);
    if (needed.empty()) {
        // Nothing of the resized image reaches the region: it holds zeros.
        return picture;
    }
    // Only the part of the resized image the region's pixels are made from,
    // from only the part of the source that part reads.
    const QFPartialResize resize(inputs.image.imageWidth, inputs.image.imageHeight, inputs.geometry.resizedWidth,
                                 inputs.geometry.resizedHeight,
                                 {static_cast<int>(needed.left), static_cast<int>(needed.top),
                                  static_cast<int>(needed.right), static_cast<int>(needed.bottom)});
    QFFloatImageBuffer resized(resize.part().width(), resize.part().height());
    if (!resized) {
        return std::make_shared<SpritePicture>(Outcome::nothing);
    }
    switch (resize.resize(context, tintedSource(inputs.image, inputs.tint, resize.sourcePart()), resized.view())) {
    case QFPartialResize::Outcome::resized: break;
    case QFPartialResize::Outcome::sourceMissing: return std::make_shared<SpritePicture>(Outcome::sourceMissing);
    case QFPartialResize::Outcome::failed: return std::make_shared<SpritePicture>(Outcome::nothing);
    }
    const int resizedLeft = static_cast<int>(needed.left);
    const int resizedTop = static_cast<int>(needed.top);
    const int width = region.width();
    const int height = region.height();
    std::atomic<bool> complete{true};
    const auto keep = [&](const QFFloatImage& window, int first, std::span<const QFColumnSpan> written) {
        visitDepth(context, 0, [&](auto channel) {
            keepRows<decltype(channel)>(window, first, inputs.level, *picture, written);
            return 0;
        });
    };
    if (canvas.passes() > 0) {
        // The blur reads the whole of its work part.
        const QFFloatImageBuffer buffer(work.width(), work.height());
        if (!buffer) {
            return std::make_shared<SpritePicture>(Outcome::nothing);
        }
        const QFFloatImage all = buffer.view();
        forEachPart(context, (all.height + kRowsPerPart - 1) / kRowsPerPart, [&](int part) {
            const int first = part * kRowsPerPart;
            const int rows = std::min(kRowsPerPart, all.height - first);
            canvas.place(resized.view(), resizedLeft, resizedTop,
                         {work.left, work.top + first, work.right, work.top + first + rows},
                         all.part(0, first, all.width, rows));
        });
        // The work part now holds all the blur reads: the resized image goes
        // before the blur's own buffers and the kept rows are made.
        resized = {};
        if (!canvas.blur(all, work)) {
            return std::make_shared<SpritePicture>(Outcome::nothing);
        }
        const QFFloatImage kept = all.part(static_cast<int>(region.left - work.left),
                                           static_cast<int>(region.top - work.top), width, height);
        forEachPart(context, (height + kRowsPerPart - 1) / kRowsPerPart, [&](int part) {
            const int first = part * kRowsPerPart;
            keep(kept.part(0, first, width, std::min(kRowsPerPart, height - first)), first, {});
        });
    } else {
        // Window by window: only the rows in work are in memory.
        const int rowsPerWindow = windowRows(width);
        forEachPart(context, (height + rowsPerWindow - 1) / rowsPerWindow, [&](int part) {
            const int first = part * rowsPerWindow;
            const int rows = std::min(rowsPerWindow, height - first);
            const QFFloatImageBuffer window(width, rows);
            if (!window) {
                complete = false;
                return;
            }
            std::array<QFColumnSpan, kRowsPerPart> spans;
            const std::span<QFColumnSpan> written(spans.data(), static_cast<std::size_t>(rows));
            canvas.place(resized.view(), resizedLeft, resizedTop,
                         {region.left, region.top + first, region.right, region.top + first + rows}, window.view(),
                         written);
            keep(window.view(), first, written);
        });
    }
    if (!complete) {
        return std::make_shared<SpritePicture>(Outcome::nothing);
    }
    return picture;
}

/// A picture one band of the pass (or of its sharing pass) has found for
/// the sprite already, or null.
std::shared_ptr<const SpritePicture> pictureOfPass(const QFPass* pass, const void* owner)
{
    if (pass == nullptr) {
        return nullptr;
    }
    std::shared_ptr<const QFSetup> found = pass->preparedFor(owner);
    if (found == nullptr && pass->sharing != nullptr) {
        found = pass->sharing->preparedFor(owner);
    }
    return std::static_pointer_cast<const SpritePicture>(found);
}

/// Keeps a picture made without the set-ups for the other bands of the
/// pass and of its sharing pass.
void rememberForPass(const QFPass* pass, const void* owner, const std::shared_ptr<const SpritePicture>& picture)
{
    if (pass != nullptr) {
        pass->rememberOnce(owner, picture);
        if (pass->sharing != nullptr) {
            pass->sharing->rememberOnce(owner, picture);
        }
    }
}

/// The sprite's picture: from the pass or the set-ups when they have it,
/// else made for the part of its canvas inside `frame` (canvas
/// coordinates) where it can change pixels. A sprite that can change none
/// gets a picture of zeros and no set-up at all.
std::shared_ptr<const SpritePicture> spritePicture(const SpriteInputs& inputs, const Box& frame, QFBlendMode mode,
                                                   const QFRenderContext& context)
{
    const void* const owner = &inputs.image;
    if (std::shared_ptr<const SpritePicture> found = pictureOfPass(context.pass, owner)) {
        return found;
    }
    const SpriteCanvas canvas(inputs.geometry, inputs.angle, inputs.passes);
    if (canvas.kept().empty()) {
        return std::make_shared<SpritePicture>(SpritePicture::Outcome::nothing);
    }
    const Box region = changingRegion(inputs, canvas, frame, mode, context);
    if (region.empty()) {
        auto zeros = std::make_shared<SpritePicture>(Box{0, 0, 0, 0}, context.bitDepth);
        rememberForPass(context.pass, owner, zeros);
        return zeros;
    }
    return findClipFreeSetup<SpritePicture>(
        context.pass, owner, [&] { return spriteKey(inputs, region, context); },
        [&] { return makeSpritePicture(inputs, canvas, region, context); });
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
    const int depth = context.bitDepth;
    if (!hasDrawableImage(image) || !allFinite(rotation, blur, level) || (depth != 8 && depth != 16 && depth != 32)) {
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
    const Box canvasBox{canvasLeft, canvasTop, canvasLeft + side, canvasTop + side};
    // The picture is made when the canvas meets any row of the pass, so a
    // band outside it can prepare it for the others.
    if (canvasBox.meet({context.clipLeft, passClipTop(context), context.clipRight, passClipBottom(context)}).empty()) {
        return true;
    }
    const Box visible = canvasBox.meet({context.clipLeft, context.clipTop, context.clipRight, context.clipBottom});

    // Whole turns change nothing; reducing the angle keeps absurd values
    // from files meaningful.
    SpriteInputs inputs{image, *geometry, std::fmod(static_cast<double>(rotation), 360.0), blurPasses(blur), level,
                        {tint[0], tint[1], tint[2]}};
    const QFBlendMode mode = spriteBlendMode(blendMode);
    // The frame in canvas coordinates: the picture is made for no pixel
    // beyond it.
    const Box frame{-canvasLeft, -canvasTop, std::int64_t{context.width} - canvasLeft,
                    std::int64_t{context.height} - canvasTop};
    std::shared_ptr<const SpritePicture> picture;
    try {
        picture = spritePicture(inputs, frame, mode, context);
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (picture == nullptr) {
        return true;
    }
    if (picture->outcome() == SpritePicture::Outcome::sourceMissing) {
        return false;
    }
    if (picture->outcome() == SpritePicture::Outcome::nothing || visible.empty()) {
        return true;
    }
    visitDepth(context, false, [&](auto zero) {
        return blendCanvas<decltype(zero)>(context, *picture, visible, canvasLeft, canvasTop, mode);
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
