/*
 * Turns a picture into a set of light points and draws a flare for them through a callback.
 * renderAreaFlare checks its arguments, then has the sampler of the source's depth work on a
 * private copy of the map: filter, levels, reduction, un-multiply, and a point for each 2 × 2
 * block with weight. In preview mode the filtered and levelled map goes to the output instead and
 * no flare is drawn. Otherwise renderAtDepth writes the points one after another into a single
 * shared render context, so the order of its steps and the restoring of the scale between points
 * matter. Below full resolution the passes draw into a smaller buffer that is enlarged into the
 * output at the end. A result of 0 means go on, and any other number stops the work and is
 * returned.
 */
#include "render/QFAreaLight.h"

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFAreaKernels.h"
#include "render/pixels/QFImageConvert.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// A starting capacity, not a limit: the vector grows past it when a map gives more points.
constexpr std::size_t kReservedPoints = 500;

/// What a depth's maps count as full: the weight of the black frame and of
/// the reduced render buffer, the top of the levels, and the divisor that
/// makes sampled colours and weights 1.0 at full.
template <typename T>
struct AreaDepth;

template <>
struct AreaDepth<std::uint8_t> {
    static constexpr int kBitDepth = 8;
    static constexpr std::uint8_t kFull = 255;
};

template <>
struct AreaDepth<std::uint16_t> {
    static constexpr int kBitDepth = 16;
    // The host's 16-bit scale, the one the un-multiply works on: full
    // weight is 0x8000 and colours are divided by it, so a 16-bit map
    // weighs what the same 8-bit map does.
    static constexpr std::uint16_t kFull = 0x8000;
};

template <>
struct AreaDepth<float> {
    static constexpr int kBitDepth = 32;
    static constexpr float kFull = 1.0f;
};

// pixelBytes relies on this test, and so does the last switch of renderAreaFlare, whose default
// branch takes whatever is left as float.
bool knownDepth(int depth) noexcept
{
    return depth == 8 || depth == 16 || depth == 32;
}

// Four channels to a pixel: depth 8 gives 4 bytes, 16 gives 8 and 32 gives 16. The 64-bit result
// keeps the product with a width in wellFormed from overflowing.
std::int64_t pixelBytes(int depth) noexcept
{
    return depth / 8 * 4;
}

/// Pixels present, a positive size, a known depth and rows long enough.
/// Channels are read and written in place, so the pixels and every row
/// must start on a whole channel.
bool wellFormed(const AreaImage& image) noexcept
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || !knownDepth(image.bitDepth)) {
        return false;
    }
    const auto channelBytes = static_cast<std::uint32_t>(image.bitDepth / 8);
    // The first test also proves rowBytes positive, so the remainders after it are taken of a
    // positive number; negative strides are refused here. A 16-bit image 10 pixels wide needs rows
    // of at least 80 bytes, and rows of 81 fail because the second row would start in the middle
    // of a channel.
    return std::int64_t{image.rowBytes} >= image.width * pixelBytes(image.bitDepth) &&
           image.rowBytes % channelBytes == 0 &&
           reinterpret_cast<std::uintptr_t>(image.pixels) % std::uintptr_t{channelBytes} == 0;
}

// Within about 0.01 of 1.0 counts as full, so 0.995 skips both the reduction of the map and the
// reduced render buffer.
bool fullResolution(float resolution) noexcept
{
    return std::fabs(resolution - 1.0f) <= 0.01f;
}

/// The resolutions the light accepts: 0.01 (a hundredth) to full.
bool resolutionAccepted(float resolution) noexcept
{
    // The upper bound matches the tolerance of fullResolution, so an accepted value above 1 is
    // treated as full and nothing is rendered larger than the output. NaN fails both comparisons
    // and is refused.
    return resolution >= 0.01f && resolution <= 1.01f;
}

// A view that owns nothing. T must match the image's bit depth, which callers check beforehand,
// because the pixels arrive untyped.
template <typename T>
QFAreaPixels<T> imagePixels(const AreaImage& image) noexcept
{
    return {static_cast<T*>(image.pixels), image.width, image.height, static_cast<std::ptrdiff_t>(image.rowBytes)};
}

// The view shares its pixels with `image`, so passing it together with the writable view makes a
// kernel work in place.
template <typename T>
QFAreaPixels<const T> readOnly(const QFAreaPixels<T>& image) noexcept
{
    return {image.pixels, image.width, image.height, image.rowBytes};
}

/// An owned, packed four-channel image.
template <typename T>
class AreaBuffer {
public:
    AreaBuffer() noexcept = default;
    // A failed allocation or an empty size leaves the buffer false instead of throwing, so callers
    // must test it before use. The samples start uninitialised and have to be filled or
    // overwritten before they are read.
    AreaBuffer(int width, int height) noexcept
    {
        if (width > 0 && height > 0) {
            storage_.reset(new (std::nothrow) T[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4]);
        }
        if (storage_) {
            // The view points at the heap block rather than into this object, so it stays right
            // when the buffer is moved.
            pixels_ = {storage_.get(), width, height, std::ptrdiff_t{width} * 4 * std::ptrdiff_t{sizeof(T)}};
        }
    }

    explicit operator bool() const noexcept { return storage_ != nullptr; }
    const QFAreaPixels<T>& pixels() const noexcept { return pixels_; }

private:
    std::unique_ptr<T[]> storage_;
    QFAreaPixels<T> pixels_;
};

/// Un-multiplies a work image in place with the engine's un-multiply.
template <typename T>
void unMultiplyWork(const QFAreaPixels<T>& image, const std::uint8_t* table) noexcept
{
    QFRenderContext context{};
    context.pixels = reinterpret_cast<std::uint8_t*>(image.pixels);
    context.rowBytes = static_cast<std::int32_t>(image.rowBytes);
    context.width = static_cast<std::int16_t>(image.width);
    context.height = static_cast<std::int16_t>(image.height);
    context.bytesPerPixel = static_cast<std::int16_t>(4 * sizeof(T));
    context.bitDepth = AreaDepth<T>::kBitDepth;
    // The clip spans the whole image, so no pixel is left out.
    context.clipRight = context.width;
    context.clipBottom = context.height;
    if constexpr (std::is_floating_point_v<T>) {
        unMultiply(context, table, 2);
    } else {
        // The last argument tells 16-bit samples from 8-bit ones, which share this function.
        unMultiplyPixels(context, table, sizeof(T) == 2);
    }
}

/// The sums of one 2 × 2 block over its pixels of non-zero weight.
struct BlockSums {
    double weight = 0.0;
    double weightedColumn = 0.0;
    double weightedRow = 0.0;
    // Colours are summed plainly, not multiplied by the weight as the positions are; dividing by
    // `count` later gives their average.
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    std::int32_t count = 0;

    template <typename T>
    void add(const QFAreaPixels<const T>& map, int column, int row) noexcept
    {
        const T* const pixel = map.row(row) + std::ptrdiff_t{column} * 4;
        // Channel 0 is the weight, followed by red, green and blue.
        const double w = static_cast<double>(pixel[0]);
        // A pixel without weight adds neither colour nor count. One full pixel among three empty
        // ones therefore gives a point of weight 1.0, not 0.25.
        if (w == 0.0) {
            return;
        }
        weight += w;
        // Columns and rows count from the map's corner, not the block's, so the quotient is
        // already a place in the map.
        weightedColumn += w * column;
        weightedRow += w * row;
        red += static_cast<double>(pixel[1]);
        green += static_cast<double>(pixel[2]);
        blue += static_cast<double>(pixel[3]);
        ++count;
    }
};

/// One point per 2 × 2 block with weight: pixels taken top-left,
/// bottom-left, top-right, bottom-right; the last row of an odd height has
/// only the top pair, the last column of an odd width gives no point. The
/// position is the weighted centre of the pixels' centres (+0.5), relative
/// to the map's size.
template <typename T>
void appendPoints(const QFAreaPixels<const T>& map, std::vector<AreaLightPoint>& points)
{
    const double full = static_cast<double>(AreaDepth<T>::kFull);
    for (int top = 0; top < map.height; top += 2) {
        // With a height of 5 the last block starts at row 4, and reading row 5 would leave the
        // image.
        const bool pair = top + 1 < map.height;
        // A width of 5 gives blocks at columns 0 and 2 and leaves out column 4; a map one pixel
        // wide gives no points at all.
        for (int left = 0; left + 1 < map.width; left += 2) {
            BlockSums sums;
            sums.add(map, left, top);
            if (pair) {
                sums.add(map, left, top + 1);
            }
            sums.add(map, left + 1, top);
            if (pair) {
                sums.add(map, left + 1, top + 1);
            }
            // Float maps can hold anything; a block whose weights do not
            // add up to a positive number has no centre.
            if (sums.count == 0 || !(sums.weight > 0.0) || !std::isfinite(sums.weight + sums.red + sums.green + sums.blue)) {
                continue;
            }
            // Averages run over the counted pixels, the position over their weight. In an 8-bit
            // map 4 pixels wide, weights 255 at column 2 and 85 at column 3 of one row sum to 340
            // with a count of 2. The point's weight is 340 / 2 / 255, about 0.667, and its x is
            // (765 / 340 + 0.5) / 4 = 0.6875. The raw sum 340 and the count are kept beside them.
            const double k = sums.count;
            points.push_back({static_cast<float>(sums.red / k / full), static_cast<float>(sums.green / k / full),
                              static_cast<float>(sums.blue / k / full), static_cast<float>(sums.weight / k / full),
                              static_cast<float>((sums.weightedColumn / sums.weight + 0.5) / map.width),
                              static_cast<float>((sums.weightedRow / sums.weight + 0.5) / map.height),
                              static_cast<float>(sums.weight), sums.count});
        }
    }
}

template <typename T>
std::int16_t sampleAreaLight(const AreaImage* source, std::vector<AreaLightPoint>& points,
                             const AreaLightSettings& settings, AreaImage* preview)
{
    constexpr T kFull = AreaDepth<T>::kFull;
    // The depth must be exactly that of T, since from here on the pixels are read as T. A wrong
    // preview image is refused before anything is written to it.
    if (source == nullptr || source->bitDepth != AreaDepth<T>::kBitDepth || !wellFormed(*source) ||
        (preview != nullptr && (preview->bitDepth != AreaDepth<T>::kBitDepth || !wellFormed(*preview)))) {
        return kAreaBadDepth;
    }
    if (!resolutionAccepted(settings.resolution)) {
        return kAreaBadArgument;
    }
    const QFAreaPixels<const T> map = imagePixels<const T>(*source);
    // All steps write to this copy, so the source stays as it was.
    AreaBuffer<T> work(map.width, map.height);
    if (!work) {
        return kAreaOutOfMemory;
    }
    if (settings.filterOn != 0) {
        // The buffer comes uninitialised and the filter covers the interior, so the frame around
        // it needs its full-weight black first.
        fillAreaPixels(work.pixels(), kFull);
        gaussian3x3Interior(map, work.pixels());
    }
    if (settings.levelsOn != 0) {
        // After the filter the levels read and write the same work image; without it they read
        // straight from the source.
        levelsLookUp(settings.filterOn != 0 ? readOnly(work.pixels()) : map, work.pixels(), settings.blackLevel,
                     settings.whiteLevel, kFull);
    }
    // With neither step on, nothing has written to the work image yet.
    if (settings.filterOn == 0 && settings.levelsOn == 0) {
        copyAreaPixels(map, work.pixels());
    }
    // The preview shows the map before reduction and un-multiply, and leaves `points` as it was.
    if (preview != nullptr) {
        copyAreaPixels(readOnly(work.pixels()), imagePixels<T>(*preview));
        return 0;
    }
    if (!fullResolution(settings.resolution)) {
        // Rounded down: half of 5 pixels is 2.
        const int width = static_cast<int>(std::floor(settings.resolution * static_cast<float>(map.width)));
        const int height = static_cast<int>(std::floor(settings.resolution * static_cast<float>(map.height)));
        // A map reduced to nothing is no error: 0.01 of 64 pixels is 0, and the light then has no
        // points.
        if (width < 1 || height < 1) {
            return 0;
        }
        AreaBuffer<T> reduced(width, height);
        if (!reduced || !resizeAreaPixels(readOnly(work.pixels()), reduced.pixels(), width, height,
                                          QFAreaResize::superSample)) {
            return kAreaOutOfMemory;
        }
        // Frees the larger image and takes over the reduced one, view included.
        work = std::move(reduced);
    }
    // Comes after the filter and the reduction, so those mix the colours as the map holds them.
    if (settings.unMultiplyTable != nullptr) {
        unMultiplyWork(work.pixels(), settings.unMultiplyTable);
    }
    // Points are added behind those already in the vector, which is not cleared.
    appendPoints(readOnly(work.pixels()), points);
    return 0;
}

std::int16_t sampleByDepth(const AreaImage& source, std::vector<AreaLightPoint>& points,
                           const AreaLightSettings& settings, AreaImage* preview)
{
    switch (source.bitDepth) {
    case 8: return sampleAreaLight8(&source, points, settings, preview);
    case 16: return sampleAreaLight16(&source, points, settings, preview);
    case 32: return sampleAreaLightFloat(&source, points, settings, preview);
    default: return 0;
    }
}

/// The parts of a render context that one area render changes for its
/// passes and gives back when it goes, however the render ends (a callback
/// can throw): the buffer it draws into, the profile layout and the scale.
class ContextTarget {
public:
    // Copies the context before anything changes it. The profile arrays are kept as pointers, so
    // their places come back but not their entries.
    explicit ContextTarget(QFRenderContext& context) noexcept : context_(context), saved_(context) {}
    ContextTarget(const ContextTarget&) = delete;
    ContextTarget& operator=(const ContextTarget&) = delete;
    ~ContextTarget() { restore(context_); }

    /// The context's profile block re-divided for its present width and
    /// scale, never beyond the block the caller gave: the arrays of every
    /// depth start where carveProfileBlock puts them.
    void redivideProfile(QFRenderContext& context) const noexcept
    {
        // Taken from the saved context, because the arrays in the live one have moved with earlier
        // points.
        auto* const block = saved_.profile8[0];
        // The block holds 10 entries more than profileLength says. The sum is formed in 64 bits so
        // that a huge length cannot overflow.
        const std::int64_t capacity =
            std::min<std::int64_t>(std::int64_t{saved_.profileLength} + 10, std::numeric_limits<std::int32_t>::max());
        if (block == nullptr || capacity <= 10) {
            return;
        }
        const std::int32_t entries = profileBlockEntries(context.width, context.scale);
        // A length of 990 means room for 1000 entries, so a scale that asks for 1400 gets 1000.
        carveProfileBlock(context, block, static_cast<std::int32_t>(std::min<std::int64_t>(entries, capacity)));
    }

private:
    // Colour, brightness and light position are not given back: after a render they hold the
    // values of the last point applied.
    void restore(QFRenderContext& context) const noexcept
    {
        context.pixels = saved_.pixels;
        context.rowBytes = saved_.rowBytes;
        context.width = saved_.width;
        context.height = saved_.height;
        context.bytesPerPixel = saved_.bytesPerPixel;
        context.bitDepth = saved_.bitDepth;
        context.clipTop = saved_.clipTop;
        context.clipBottom = saved_.clipBottom;
        context.clipLeft = saved_.clipLeft;
        context.clipRight = saved_.clipRight;
        std::copy(std::begin(saved_.profile8), std::end(saved_.profile8), context.profile8);
        std::copy(std::begin(saved_.profile16), std::end(saved_.profile16), context.profile16);
        std::copy(std::begin(saved_.profileF), std::end(saved_.profileF), context.profileF);
        context.profileLength = saved_.profileLength;
        // The reduced passes drew into the same block, carved otherwise.
        context.profileZeroTail = 0;
        context.scale = saved_.scale;
    }

    QFRenderContext& context_;
    QFRenderContext saved_;
};

/// The reduced render buffer: the output's size times the resolution
/// (rounded up), filled with opaque black.
template <typename T>
AreaBuffer<T> reducedBuffer(const AreaImage& output, float resolution) noexcept
{
    // Rounding up keeps at least one pixel and lets the enlarged image reach the output's far
    // edge: 1921 pixels at 0.5 become 961, which enlargeInto scales to 1922 and cuts.
    const int width = static_cast<int>(std::ceil(static_cast<float>(output.width) * resolution));
    const int height = static_cast<int>(std::ceil(static_cast<float>(output.height) * resolution));
    AreaBuffer<T> buffer(width, height);
    if (buffer) {
        fillAreaPixels(buffer.pixels(), AreaDepth<T>::kFull);
    }
    return buffer;
}

/// Resizes the reduced render by 1 / resolution into the output, cut at
/// its edges; skipped when the resize cannot get its work images.
template <typename T>
void enlargeInto(const AreaBuffer<T>& reduced, const AreaImage& output, float resolution) noexcept
{
    const QFAreaPixels<T>& pixels = reduced.pixels();
    const auto scaled = [resolution](int size) {
        return static_cast<int>(std::lround(static_cast<double>(size) / static_cast<double>(resolution)));
    };
    resizeAreaPixels(readOnly(pixels), imagePixels<T>(output), scaled(pixels.width), scaled(pixels.height),
                     QFAreaResize::lanczos);
}

template <typename T>
std::int16_t renderAtDepth(const std::vector<AreaLightPoint>& points, AreaImage& output, QFFlareRecord& flare,
                           QFRenderContext& context, const AreaLightSettings& settings, AreaFlareCallback callback,
                           void* argument)
{
    const ContextTarget target(context);
    AreaBuffer<T> reduced;
    // If the reduced buffer cannot be had, the context keeps the buffer it came with and the
    // passes draw there. Point positions are relative, so they fit either size.
    if (!fullResolution(settings.resolution)) {
        reduced = reducedBuffer<T>(output, settings.resolution);
        if (reduced) {
            const QFAreaPixels<T>& pixels = reduced.pixels();
            setRenderContextBuffer(context, pixels.pixels, pixels.width, pixels.height, AreaDepth<T>::kBitDepth);
        }
    }
    std::int16_t result = 0;
    const auto count = static_cast<std::int32_t>(points.size());
    const float factor = settings.brightness * 0.25f;
    // The first non-zero answer of the callback ends the loop, and then no call with `last` set
    // need follow.
    for (std::int32_t i = 0; i < count && result == 0; ++i) {
        const bool first = i == 0;
        const bool last = i == count - 1;
        // applyAreaLightPoint multiplies the scale in place. Without putting it back, two points
        // of weight 0.5 at scale 2 would get 1.0 and 0.5 instead of 1.0 each.
        const float keptScale = context.scale;
        // The order matters: this sets the base colour, brightness and scale, the tint reads the
        // first two, and the profile is divided by the new scale.
        applyAreaLightPoint(context, points[static_cast<std::size_t>(i)], 1);
        settings.applyTint(context, factor);
        target.redivideProfile(context);
        // The first and last points are handed over even when dark, so the callback can rely on
        // those flags for starting and finishing; a lone point carries both.
        if (context.brightness > 0.0f || first || last) {
            result = callback(flare, context, count, i, first, last, argument);
        }
        context.scale = keptScale;
    }
    // Runs after a stopped render and with no points too; in the latter case the output becomes
    // the enlarged black buffer.
    if (reduced) {
        enlargeInto(reduced, output, settings.resolution);
    }
    return result;
}

} // namespace

// Multiplies the base colour by elements 1 to 3 of the tint and scales the result so that its
// largest channel is 1. Tint 255, 128, 0 on base 1, 0.5, 1 gives 255, 64, 0 and so a base of 1,
// 0.251, 0. With brightness 1 and factor 0.25 the colour becomes 0.25, 0.063, 0.
void AreaLightSettings::applyTint(QFRenderContext& context, float factor) const noexcept
{
    float a = static_cast<float>(tint[1]) * context.baseR;
    float b = static_cast<float>(tint[2]) * context.baseG;
    float c = static_cast<float>(tint[3]) * context.baseB;
    float d = std::max({a, b, c});
    // A product that is black in all channels turns into white, which also avoids dividing 0 by 0.
    if (d == 0.0f) {
        a = b = c = d = 255.0f;
    }
    // Must precede the colours below, which are multiplied by the new brightness.
    context.brightness = context.brightness * factor;
    context.baseR = a / d;
    context.baseG = b / d;
    context.baseB = c / d;
    context.colorR = context.baseR * context.brightness;
    context.colorG = context.baseG * context.brightness;
    context.colorB = context.baseB * context.brightness;
}

std::int16_t sampleAreaLight8(const AreaImage* source, std::vector<AreaLightPoint>& points,
                              const AreaLightSettings& settings, AreaImage* preview)
{
    return sampleAreaLight<std::uint8_t>(source, points, settings, preview);
}

std::int16_t sampleAreaLight16(const AreaImage* source, std::vector<AreaLightPoint>& points,
                               const AreaLightSettings& settings, AreaImage* preview)
{
    return sampleAreaLight<std::uint16_t>(source, points, settings, preview);
}

std::int16_t sampleAreaLightFloat(const AreaImage* source, std::vector<AreaLightPoint>& points,
                                  const AreaLightSettings& settings, AreaImage* preview)
{
    return sampleAreaLight<float>(source, points, settings, preview);
}

// Writes one point into the context; `mode` chooses where its weight goes: 1 into the scale, 2
// into brightness and colour, 3 into both. Other modes leave the scale alone and just cap the
// brightness.
void applyAreaLightPoint(QFRenderContext& context, const AreaLightPoint& point, int mode) noexcept
{
    context.colorR = point.red;
    context.colorG = point.green;
    context.colorB = point.blue;
    float c = std::max({point.red, point.green, point.blue});
    // A point that is practically black counts as white, so the divisions below stay finite.
    if (c <= 0.000001f) {
        context.colorR = context.colorG = context.colorB = 1.0f;
        c = 1.0f;
    }
    context.baseR = context.colorR / c;
    context.baseG = context.colorG / c;
    context.baseB = context.colorB / c;
    // Lasts only for modes other than 1 to 3, which overwrite the brightness below.
    context.brightness = std::min(context.brightness, 3.0f);
    if (mode == 1 || mode == 3) {
        context.brightness = 1.0f;
        // Faint points keep a minimum scale: weight 0.02 at scale 1 is raised to 0.1. The product
        // replaces the context's scale, so a caller with several points must put the old one back
        // between them.
        context.scale = std::max(point.weight * context.scale, 0.1f);
    }
    // In mode 3 this replaces the brightness of 1.0 set just above.
    if (mode == 2 || mode == 3) {
        context.brightness = point.weight;
        context.colorR = context.baseR * point.weight;
        context.colorG = context.baseG * point.weight;
        context.colorB = context.baseB * point.weight;
    }
    // Uses the size of the buffer now in the context, so that must be set first: x 0.6875 on 800
    // pixels is 550.
    context.lightX = static_cast<float>(context.width) * point.x;
    context.lightY = static_cast<float>(context.height) * point.y;
}

// Points the context at a packed buffer, which it does not take over, and opens the clip to the
// whole of it.
void setRenderContextBuffer(QFRenderContext& context, void* pixels, int width, int height, int depth) noexcept
{
    context.height = static_cast<std::int16_t>(height);
    context.pixels = static_cast<std::uint8_t*>(pixels);
    context.width = static_cast<std::int16_t>(width);
    context.bitDepth = static_cast<std::int16_t>(depth);
    context.bytesPerPixel = static_cast<std::int16_t>(depth / 8 * 4);
    context.clipTop = 0;
    context.clipLeft = 0;
    context.clipBottom = static_cast<std::int16_t>(height);
    context.clipRight = static_cast<std::int16_t>(width);
    // Needs bytesPerPixel from above: 960 float pixels make rows of 960 × 16 = 15360 bytes.
    context.rowBytes = width * context.bytesPerPixel;
}

std::int16_t renderAreaFlare(const AreaImage* source, AreaImage* output, QFFlareRecord* flare,
                             QFRenderContext* context, const AreaLightSettings& settings, AreaFlareCallback callback,
                             void* argument)
{
    if (source == nullptr || output == nullptr || flare == nullptr || context == nullptr || callback == nullptr ||
        !resolutionAccepted(settings.resolution)) {
        return kAreaBadArgument;
    }
    // An unknown source depth counts as nothing to do and leaves the output untouched. The test
    // has to come before wellFormed, which would turn it into kAreaBadArgument.
    if (!knownDepth(source->bitDepth)) {
        return 0;
    }
    if (!wellFormed(*source) || !wellFormed(*output) || output->bitDepth != source->bitDepth) {
        return kAreaBadArgument;
    }
    try {
        std::vector<AreaLightPoint> points;
        points.reserve(kReservedPoints);
        const bool preview = settings.preview != 0;
        const std::int16_t sampled = sampleByDepth(*source, points, settings, preview ? output : nullptr);
        // A preview ends here, before the callback or the context is touched.
        if (sampled != 0 || preview) {
            return sampled;
        }
        switch (source->bitDepth) {
        case 8: return renderAtDepth<std::uint8_t>(points, *output, *flare, *context, settings, callback, argument);
        case 16: return renderAtDepth<std::uint16_t>(points, *output, *flare, *context, settings, callback, argument);
        default: return renderAtDepth<float>(points, *output, *flare, *context, settings, callback, argument);
        }
    } catch (const std::bad_alloc&) {
        // Covers the growing of `points` and a bad_alloc from the callback alike; other exceptions
        // of the callback pass on to the caller.
        return kAreaOutOfMemory;
    }
}
