#include "render/base/QFRenderContext.h"

#include "flare/QFFlareRecord.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

/// Truncates toward zero, saturating at the integer's range (NaN gives 0), so
/// that no host value can make the conversion undefined.
template <typename Int>
Int truncSaturated(double value) noexcept
{
    constexpr double kLowest = std::numeric_limits<Int>::min();
    constexpr double kHighest = std::numeric_limits<Int>::max();
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= kLowest) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= kHighest) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

// ---- Light colour ----------------------------------------------------------

bool tintsColour(std::int16_t mode) noexcept
{
    return mode == kObscureRgb || mode == kObscureRgbAlpha;
}

/// The brightness after the obscuration of `mode`, for a sample alpha and
/// luminance on a scale where `full` is white. Left to right as written:
/// b * (full - a) / full is (b * (full - a)) / full.
float obscuredBrightness(float brightness, std::int16_t mode, float alpha, float luminance, float full) noexcept
{
    switch (mode) {
    case kObscureAlpha:
    case kObscureRgbAlpha:
        return brightness * (full - alpha) / full;
    case kObscureInverseAlpha:
        return brightness * alpha / full;
    case kObscureLuminance:
        return brightness * std::min(luminance, full) / full;
    case kObscureInverseLuminance:
        return brightness * (full - std::min(luminance, full)) / full;
    default:
        return brightness;
    }
}

float luminance(float red, float green, float blue) noexcept
{
    return 0.299f * red + 0.587f * green + 0.114f * blue;
}

/// Stores the brightness, the base colour r, g, b / largest and the colour
/// base times brightness.
void storeLightColour(QFRenderContext& context, float red, float green, float blue, float largest,
                      float brightness) noexcept
{
    context.brightness = brightness;
    context.baseR = red / largest;
    context.baseG = green / largest;
    context.baseB = blue / largest;
    context.colorR = context.baseR * brightness;
    context.colorG = context.baseG * brightness;
    context.colorB = context.baseB * brightness;
}

template <typename T>
T largestOf(T red, T green, T blue) noexcept
{
    return std::max(std::max(red, green), blue);
}

// ---- Edge band -------------------------------------------------------------

/// The feathered ramp across an edge band: entries below `start` are fully
/// inside the band's reaction, entries above `end` not at all, and between
/// them the strength falls linearly over `feather` entries.
struct EdgeRamp {
    int feather;
    int start;
    int end;
};

EdgeRamp edgeRamp(int band, float featherFraction) noexcept
{
    const int half = truncSaturated<int>(static_cast<float>(band) * 0.5f);
    const int feather = truncSaturated<std::int16_t>(std::floor(static_cast<float>(band) * featherFraction));
    const float featherHalf = static_cast<float>(feather) * 0.5f;
    const int start = featherFraction < 1.0f ? truncSaturated<std::int16_t>(static_cast<float>(half) - featherHalf) : 0;
    const int end = truncSaturated<std::int16_t>(featherHalf + static_cast<float>(half));
    return {feather, start, end};
}

/// 1 - (value - start) / feather between start and end, 1 below, 0 above.
/// The caller makes sure feather is not 0 where value can lie between.
float rampLevel(int value, const EdgeRamp& ramp) noexcept
{
    if (value < ramp.start) {
        return 1.0f;
    }
    if (value > ramp.end) {
        return 0.0f;
    }
    return 1.0f - static_cast<float>(value - ramp.start) / static_cast<float>(ramp.feather);
}

/// How far a light has gone into the band, 0 when it has not.
float positivePart(float value) noexcept
{
    return value > 0.0f ? value : 0.0f;
}

/// The levels of a band of `band` entries at one pixel depth: entry j is the
/// red value painted j pixels in from the frame edge.
template <typename Channel>
std::vector<Channel> bandLevels(int band, float featherFraction, Channel full)
{
    std::vector<Channel> levels(static_cast<std::size_t>(band), full);
    if (4.0f - featherFraction < 0.1f) {
        return levels;
    }
    const EdgeRamp ramp = edgeRamp(band, featherFraction);
    const float fullLevel = static_cast<float>(full);
    for (int j = 0; j < band; ++j) {
        float level = 0.0f;
        if (j < ramp.start) {
            level = fullLevel;
        } else if (j <= ramp.end && ramp.feather != 0) {
            level = rampLevel(j, ramp) * fullLevel;
        }
        // The truncations of the ramp can overshoot by a hair; clamping keeps
        // the conversion defined without changing any in-range value.
        levels[static_cast<std::size_t>(j)] = static_cast<Channel>(std::clamp(level, 0.0f, fullLevel));
    }
    return levels;
}

/// Paints the edge band of the whole frame into the part of it that lies in
/// the clip rectangle, at one pixel depth (four channels A, R, G, B).
template <typename Channel>
void paintEdgeBand(QFRenderContext& context, Channel alpha, Channel full)
{
    const int width = context.width;
    const int height = context.height;
    const int band = truncSaturated<std::int16_t>(std::min(static_cast<float>(height), static_cast<float>(width)) *
                                                  context.edgeWidth);
    const int rowBegin = std::max<int>(0, context.clipTop);
    const int rowEnd = std::min<int>(height, context.clipBottom);
    const int columnBegin = std::max<int>(0, context.clipLeft);
    const int columnEnd = std::min<int>(width, context.clipRight);
    if (band <= 0 || rowBegin >= rowEnd || columnBegin >= columnEnd) {
        return;
    }
    const std::vector<Channel> levels = bandLevels(band, context.edgeFeather, full);

    // Rows and columns of the four bands in frame coordinates; the far bands
    // count their entries from the far edge.
    const int topEnd = std::min(height, band);
    const int bottomBegin = std::max(height - band, 0);
    const int bottomEnd = std::min(height, bottomBegin + band);
    const int leftEnd = std::min(width, band);
    const int rightBegin = std::max(width - band, 0);
    const auto farLevel = [&](int offset) { return levels[static_cast<std::size_t>(band - 1 - offset)]; };

    const auto row = [&](int y) {
        return context.pixels + static_cast<std::ptrdiff_t>(y - context.clipTop) * context.rowBytes;
    };
    const auto pixel = [&](std::uint8_t* rowStart, int x) {
        return reinterpret_cast<Channel*>(rowStart +
                                          static_cast<std::ptrdiff_t>(x - context.clipLeft) * context.bytesPerPixel);
    };
    const auto paintRow = [&](int y, Channel red) {
        std::uint8_t* const rowStart = row(y);
        for (int x = columnBegin; x < columnEnd; ++x) {
            Channel* const p = pixel(rowStart, x);
            p[0] = alpha;
            p[1] = red;
            p[2] = 0;
            p[3] = 0;
        }
    };
    // A side band over a row of the top or bottom band keeps the brighter red.
    const auto paintSide = [&](int y, int x, Channel red, bool inRowBand) {
        Channel* const p = pixel(row(y), x);
        if (inRowBand) {
            p[1] = std::max(p[1], red);
            return;
        }
        p[0] = alpha;
        p[1] = red;
        p[2] = 0;
        p[3] = 0;
    };

    for (int y = rowBegin; y < std::min(rowEnd, topEnd); ++y) {
        paintRow(y, levels[static_cast<std::size_t>(y)]);
    }
    for (int y = std::max(rowBegin, bottomBegin); y < std::min(rowEnd, bottomEnd); ++y) {
        paintRow(y, farLevel(y - bottomBegin));
    }
    for (int y = rowBegin; y < rowEnd; ++y) {
        const bool inRowBand = y < topEnd || (y >= bottomBegin && y < bottomEnd);
        for (int x = columnBegin; x < std::min(columnEnd, leftEnd); ++x) {
            paintSide(y, x, levels[static_cast<std::size_t>(x)], inRowBand);
        }
        for (int x = std::max(columnBegin, rightBegin); x < columnEnd; ++x) {
            paintSide(y, x, farLevel(x - rightBegin), inRowBand);
        }
    }
}

} // namespace

void initRenderContext(QFRenderContext& context) noexcept
{
    context.colorR = context.colorG = context.colorB = 1.0f;
    context.brightness = 1.0f;
    context.baseR = context.baseG = context.baseB = 1.0f;
    context.lightX = 100.0f;
    context.lightY = 100.0f;
    context.scale = 1.0f;
    context.bytesPerPixel = 4;
    context.edgeWidth = 0.25f;
    context.edgeFeather = 0.5f;
    context.edgeReact = 0.0f;
    context.edgeVisualize = 0;
}

void setLightColor8(QFRenderContext& context, const std::uint8_t colour[4], const std::uint8_t sample[4],
                    std::int16_t mode, float brightness) noexcept
{
    if (sample == nullptr) {
        mode = kObscureNone;
    }
    int red = colour[1];
    int green = colour[2];
    int blue = colour[3];
    if (tintsColour(mode)) {
        // The tint scales by sample / 256, so a full sample loses a little.
        red = (sample[1] * red) >> 8;
        green = (sample[2] * green) >> 8;
        blue = (sample[3] * blue) >> 8;
    }
    int largest = largestOf(red, green, blue);
    if (mode != kObscureNone) {
        const float lum = luminance(sample[1], sample[2], sample[3]);
        brightness = obscuredBrightness(brightness, mode, sample[0], lum, 255.0f);
    }
    if (largest == 0) {
        red = green = blue = largest = 255;
    }
    storeLightColour(context, static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                     static_cast<float>(largest), brightness);
}

void setLightColor16(QFRenderContext& context, const std::uint8_t colour[4], const std::uint16_t sample[4],
                     std::int16_t mode, float brightness) noexcept
{
    constexpr float kHostWhite = 32768.0f;
    if (sample == nullptr) {
        mode = kObscureNone;
    }
    std::int32_t red = colour[1];
    std::int32_t green = colour[2];
    std::int32_t blue = colour[3];
    if (tintsColour(mode)) {
        // No shift: only the channels' ratios matter.
        red *= sample[1];
        green *= sample[2];
        blue *= sample[3];
    }
    std::int32_t largest = largestOf(red, green, blue);
    if (mode != kObscureNone) {
        const float lum = luminance(sample[1], sample[2], sample[3]);
        brightness = obscuredBrightness(brightness, mode, sample[0], lum, kHostWhite);
    }
    if (largest == 0) {
        // Unlike the other depths, black stays black here.
        largest = 32768;
    }
    // The products stay below 2^24, so they are exact as floats.
    storeLightColour(context, static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                     static_cast<float>(largest), brightness);
}

void setLightColorFloat(QFRenderContext& context, const std::uint8_t colour[4], const float sample[4],
                        std::int16_t mode, float brightness) noexcept
{
    if (sample == nullptr) {
        mode = kObscureNone;
    }
    float red = static_cast<float>(colour[1]) / 255.0f;
    float green = static_cast<float>(colour[2]) / 255.0f;
    float blue = static_cast<float>(colour[3]) / 255.0f;
    if (tintsColour(mode)) {
        red *= sample[1];
        green *= sample[2];
        blue *= sample[3];
    }
    float largest = largestOf(red, green, blue);
    if (mode != kObscureNone) {
        brightness = obscuredBrightness(brightness, mode, sample[0], luminance(sample[1], sample[2], sample[3]), 1.0f);
    }
    if (largest == 0.0f) {
        red = green = blue = largest = 1.0f;
    }
    storeLightColour(context, red, green, blue, largest, brightness);
}

void updateFlareCentre(QFRenderContext& context, const QFFlareRecord& flare) noexcept
{
    const float width = context.width;
    const float height = context.height;
    context.centreX = width * 0.5f;
    context.centreY = height * 0.5f;
    context.centreFollowsLight = flare.centreOffsetEnabled;
    if (flare.centreOffsetEnabled != 0) {
        context.centreX = context.lightX - width * flare.centreOffsetX + width * 0.5f;
        context.centreY = context.lightY - height * flare.centreOffsetY + height * 0.5f;
    }
}

float edgeReactionFactor(const QFRenderContext& context) noexcept
{
    if (std::fabs(context.edgeReact) < 0.005f) {
        return 1.0f;
    }
    const int width = context.width;
    const int height = context.height;
    const float smallerSide = std::min(static_cast<float>(width), static_cast<float>(height));
    const std::int16_t fullBand = truncSaturated<std::int16_t>(smallerSide * context.edgeWidth);
    // A hardly feathered band reacts over half its width only.
    const int band = context.edgeFeather < 0.1f ? fullBand / 2 : fullBand;

    // Penetration into the band, measured from the frame's edges (not the
    // clip rectangle's: the tiles of one frame must agree). The top boundary
    // is not clamped to the frame, the other three are.
    const int left = std::min(std::max(band, 0), width);
    const int right = std::max(std::min(width - band, width), 0);
    const int top = band;
    const int bottom = std::max(std::min(height - band, height), 0);
    const float x = context.lightX;
    const float y = context.lightY;
    int across = truncSaturated<std::int32_t>(positivePart(static_cast<float>(left) - x) +
                                              positivePart(x - static_cast<float>(right)));
    int down = truncSaturated<std::int32_t>(positivePart(static_cast<float>(top) - y) +
                                            positivePart(y - static_cast<float>(bottom)));
    if (across > 0 && down > 0) {
        // In a corner the distance into the band is the diagonal one.
        across = truncSaturated<std::int32_t>(std::hypot(static_cast<double>(across), static_cast<double>(down)));
        down = 0;
    }
    if (across <= 0 && down <= 0) {
        return 1.0f;
    }

    const EdgeRamp ramp = edgeRamp(band, context.edgeFeather);
    float inside = 0.0f;
    if (ramp.feather != 0 && 4.0f - context.edgeFeather > 0.1f) {
        const auto level = [&](int depth) { return depth > 0 ? rampLevel(depth, ramp) : 0.0f; };
        inside = std::max(level(across), level(down));
    } else if (context.edgeReact < 0.0f) {
        inside = -2.0f;
    }
    const float factor = 1.0f + context.edgeReact * (1.0f - inside);
    return factor > 0.0f ? factor : 0.0f;
}

void drawEdgeVisualization(QFRenderContext& context, bool hostPass)
{
    if (!(context.edgeWidth > 0.0f) || context.edgeVisualize == 0) {
        return;
    }
    // Only four-channel buffers carry the alpha the band is painted with.
    switch (context.bitDepth) {
    case 8:
        if (context.bytesPerPixel == 4) {
            paintEdgeBand<std::uint8_t>(context, 255, 255);
        }
        break;
    case 16:
        if (context.bytesPerPixel == 8) {
            paintEdgeBand<std::uint16_t>(context, hostPass ? 0x8000 : 0xFFFF, 0xFFFF);
        }
        break;
    case 32:
        if (context.bytesPerPixel == 16) {
            paintEdgeBand<float>(context, 1.0f, 1.0f);
        }
        break;
    default:
        break;
    }
}
