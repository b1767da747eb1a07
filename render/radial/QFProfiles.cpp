/*
 * Builds, blurs and raises to a power the colour profiles of a render context, in the channel type
 * visitDepth picks from its bit depth. The builders turn an entry's index into a level, scale
 * three colour channels by it and store the limited values, overwriting or screening. They share
 * the context's profileZeroTail: a replace build clears only up to the entries known to be zero,
 * and a pass that may leave other values there must move that mark, because later clears and the
 * gamma pass skip what lies past it. Ramps and the 8-bit gamma take their powers from powerLookup,
 * a search in logTable.
 */
#include "render/radial/QFProfiles.h"

#include "render/base/QFFloatToInt.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/radial/QFProfileBlock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace {

// Maximum and minimum in which NaN loses, so that a NaN radius falls back
// to the builder's minimum instead of reaching an integer conversion.
constexpr float atLeast(float value, float least) noexcept
{
    // std::max(value, least) would not do: it returns its first argument when the comparison is
    // false, and so would hand the NaN on.
    return value > least ? value : least;
}

// A NaN value comes out as `most` here, so the builders apply atLeast first, which has already
// replaced the NaN by the minimum.
constexpr float atMost(float value, float most) noexcept
{
    return value < most ? value : most;
}

/// Limits a value to 0..white of the depth (NaN gives 0).
template <typename T>
float limitValue(float value) noexcept
{
    constexpr float kWhite = static_cast<float>(QFPixelTraits<T>::kWhite);
    // The test against 0 also turns NaN away before atMost could make white of it. Integer depths
    // rely on the limit, since converting a float outside the type's range is undefined.
    return value > 0.0f ? atMost(value, kWhite) : 0.0f;
}

/// The number of whole entries i ≥ 0 with i < bound, at most `length`.
int entriesBelow(float bound, int length) noexcept
{
    // Written as a negation so that NaN ends here as well.
    if (!(bound > 0.0f)) {
        return 0;
    }
    // Compared as floats before the conversion below, so a huge or infinite bound does not reach
    // the cast to int.
    if (bound >= static_cast<float>(length)) {
        return length;
    }
    // Rounding up counts the entry that a fractional bound cuts: 9.5 gives the 10 entries 0..9,
    // while 8.0 gives the 8 entries 0..7.
    return static_cast<int>(std::ceil(bound));
}

/// trunc(bound) limited to 0..length: where a replace build starts clearing.
int clearStart(float bound, int length) noexcept
{
    // Truncates where entriesBelow rounds up, so no stale entry is left between the two: for 9.5
    // clearing starts at 9, and entry 9 is then written again.
    return std::clamp(truncToInt(bound), 0, length);
}

/// The float value of a colour on the 8-bit scale: c / 255.
float unitColour(int colour) noexcept
{
    // Colour 255 gives exactly 1 here but 255 / 256 in profileValueF, so the two scales are not
    // interchangeable.
    return static_cast<float>(colour) / 255.0f;
}

/// A colour on the 16-bit scale: c × 256 (in float, so that no colour can
/// overflow; the product is exact wherever the integer one was).
float wideColour(int colour) noexcept
{
    // 255 becomes 65280, not 65535. From 256 on the product passes white, so callers send the
    // result through limitValue.
    return static_cast<float>(colour) * 256.0f;
}

/// Writes values into the profile of one depth by the builder's mode.
template <typename T>
class ProfileWriter {
public:
    // The view is taken once, so the context's arrays and profileLength must stay as they are
    // while a writer is in use. Only the zero mark is read from the context afresh at each call.
    ProfileWriter(QFRenderContext& context, QFProfileMode mode) noexcept
        : context_(context), view_(profileView<T>(context)), table_(context.globalTables), mode_(mode)
    {
    }

    int length() const noexcept { return view_.length; }
    T* channel(int index) const noexcept { return view_.channel(index); }

    /// Replace mode clears entries from..length − 1 of the three arrays
    /// (those not known to be zero already).
    void clearTailForReplace(int from) const noexcept
    {
        // In add mode the entries past the new shape belong to earlier builds and must survive.
        if (mode_ != QFProfileMode::replace) {
            return;
        }
        // With length 1000 and a zero tail of 600, zeroFrom is 400: a build that ends at entry 100
        // clears 100..399 and then records a tail of 900.
        const int zeroFrom = knownZeroFrom(context_);
        if (from < zeroFrom) {
            for (int c = 0; c < 3; ++c) {
                std::fill(view_.channel(c) + from, view_.channel(c) + zeroFrom, T{});
            }
            // This mark also covers entries the builder is about to fill, so a build that clears
            // must finish with wrote().
            markProfileZeroFrom(context_, from);
        }
    }

    /// Entries below `end` may now hold values other than zero.
    void wrote(int end) const noexcept
    {
        // The mark only moves up here. A short write says nothing about older values between `end`
        // and the mark, which in add mode are still there.
        if (end > knownZeroFrom(context_)) {
            markProfileZeroFrom(context_, end);
        }
    }

    /// Stores a limited value, or screens it over the entry (8 bits through
    /// the screen table with the value truncated).
    void put(T* array, int index, float value) const noexcept
    {
        // There is no bounds check and no limiting: the index must lie below length(), and the
        // value must already be within 0..white.
        T& entry = array[index];
        if (mode_ == QFProfileMode::replace) {
            entry = static_cast<T>(value);
            return;
        }
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            const unsigned v = static_cast<unsigned>(value);
            // The table is read with the old entry as the row and the new value as the column.
            // Without a table the screen is done in integers: 50 over 100 gives 255 − 155 × 205 /
            // 255 = 255 − 124 = 131.
            entry = table_ != nullptr ? table_[entry * 256u + v]
                                      : static_cast<std::uint8_t>(255u - (255u - entry) * (255u - v) / 255u);
        } else if constexpr (std::is_same_v<T, std::uint16_t>) {
            entry = QFPixelTraits<T>::screen(entry, static_cast<std::uint16_t>(value), nullptr);
        } else {
            // Two values within 0..1 stay within it: 0.5 over 0.5 gives 0.75.
            entry = 1.0f - (1.0f - value) * (1.0f - entry);
        }
    }

    QFProfileMode mode() const noexcept { return mode_; }

private:
    // Held by reference because the zero mark lives in the context and must outlast the writer;
    // this is also why const methods can move it.
    QFRenderContext& context_;
    QFProfileView<T> view_;
    const std::uint8_t* table_;
    QFProfileMode mode_;
};

// Maps indices to channels as QFProfileView::channel does, with anything but 0 and 1 meaning blue.
// The two must agree, or colours would land in the wrong array.
int colourOf(const QFProfileColour& colour, int channel) noexcept
{
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}

// ---- Glow ---------------------------------------------------------------------

template <typename T>
void glow(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept
{
    const ProfileWriter<T> writer(context, mode);
    const int length = writer.length();
    if (length <= 0) {
        return;
    }
    // For x = 10, f is 40: entry 0 has rest 39 and level 39² / 40² ≈ 0.95, and entry 39 has rest
    // 0. An 8-bit colour of 200 therefore starts at 190 and ends at 0.
    float f = atLeast(x, 2.0f) * 4.0f;
    // Capping f itself, not just the loop, squeezes the falloff so that it still reaches zero at
    // the end of the profile instead of being cut off.
    f = atMost(f, static_cast<float>(length));
    // Matters only for profiles shorter than 4 entries, where the cap has pushed f below 4;
    // entriesBelow still holds the writes within the length.
    f = atLeast(f, 4.0f);
    writer.clearTailForReplace(clearStart(f, length));
    const int count = entriesBelow(f, length);
    for (int i = 0; i < count; ++i) {
        // Slightly negative in the last entry when f is not whole (f = 9.4, i = 9 gives −0.6);
        // squaring makes that a tiny positive level.
        const float rest = f - static_cast<float>(i + 1);
        const float w = std::clamp(rest * rest / f, 0.0f, f);
        for (int c = 0; c < 3; ++c) {
            const int channelColour = colourOf(colour, c);
            float value = 0.0f;
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                value = limitValue<T>(static_cast<float>(channelColour) * w / f);
            } else if constexpr (std::is_same_v<T, std::uint16_t>) {
                value = limitValue<T>(wideColour(channelColour) * w / f);
            } else {
                value = limitValue<T>(unitColour(channelColour) * w / f);
            }
            T* const array = writer.channel(c);
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                // The glow screens its 8-bit values in floating point, not
                // through the table.
                if (mode == QFProfileMode::add) {
                    const float e = static_cast<float>(array[i]);
                    array[i] = static_cast<std::uint8_t>(255.0f - (255.0f - e) * (255.0f - value) / 255.0f);
                    continue;
                }
            }
            writer.put(array, i, value);
        }
    }
    writer.wrote(count);
}

// ---- Ring and fading disc ----------------------------------------------------

/// The level at distance s from the full part of a ring or fading disc m
/// entries wide, and the value of a colour at that level.
template <typename T>
float bandValue(int colour, float s, int m) noexcept
{
    // At least 4, as band() passes it, so the divisions by it are sound.
    const float width = static_cast<float>(m);
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        // With m = 8 and s = 4 the level is 255 − 128 = 127, and a colour of 200 gives 200 × 127 /
        // 256 ≈ 99.2. At s = m it would be −1, which limitValue lifts to 0. At s = 0 colour 200
        // gives 199.2, just under itself.
        const float w = limitValue<T>(255.0f - 256.0f / width * s);
        return limitValue<T>(static_cast<float>(colour) * w / 256.0f);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        // The level runs on the 16-bit scale while the colour stays on the 8-bit one, so dividing
        // by 256 leaves the result near colour × 256.
        const float w = limitValue<T>(65535.0f - 65536.0f / width * s);
        return limitValue<T>(static_cast<float>(colour) * w / 256.0f);
    } else {
        return profileValueF(limitValue<T>(1.0f - s / width), colour);
    }
}

// A ring falls off on both sides of its peak; a fadeDisc is full from the centre up to the same
// point and falls off only outwards.
enum class BandShape : std::uint8_t { ring, fadeDisc };

template <typename T>
float band(BandShape shape, float x, QFProfileColour colour, QFProfileMode mode, int width,
           QFRenderContext& context) noexcept
{
    const ProfileWriter<T> writer(context, mode);
    const int length = writer.length();
    const float lengthF = static_cast<float>(length);
    // Both branches give the smaller of the radius in entries and the profile length. For an empty
    // profile that is 0, which the early return below reports as the drawn length.
    const float h = shape == BandShape::ring ? atMost(atLeast(x, 4.0f) * 4.0f, lengthF)
                                             : atMost(lengthF, atLeast(x, 2.0f) * 4.0f);
    if (length <= 0) {
        return h;
    }
    const int m = std::max(width, 4);
    // The entry of the peak, or the last full one of a disc. With h = 40 and m = 8 it is 32, and
    // the level runs out at 40. It goes negative when the band is wider than the radius (h = 16, m
    // = 30 gives −14), and entry 0 then already lies on the falling side.
    const float d = h - static_cast<float>(m);
    writer.clearTailForReplace(clearStart(h, length));
    const int count = entriesBelow(h, length);
    for (int i = 0; i < count; ++i) {
        const float offset = static_cast<float>(i) - d;
        // Capping the ring's distance at m keeps the entries far inside it at level 0.
        const float s = shape == BandShape::ring ? std::min(static_cast<float>(m), std::fabs(offset))
                                                 : std::max(0.0f, offset);
        for (int c = 0; c < 3; ++c) {
            writer.put(writer.channel(c), i, bandValue<T>(colourOf(colour, c), s, m));
        }
    }
    writer.wrote(count);
    return h;
}

// ---- Soft and rising discs ---------------------------------------------------

template <typename T>
void softDisc(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept
{
    const ProfileWriter<T> writer(context, mode);
    const int length = writer.length();
    if (length <= 0) {
        return;
    }
    // The radius in whole entries, cut to the profile; a shorter profile moves the rim inwards
    // with it, because `edge` is measured from n.
    const int n = std::min(length, truncToInt(atLeast(x, 2.0f) * 4.0f));
    const int edge = n - 8;
    writer.clearTailForReplace(std::max(n, 0));
    for (int i = 0; i < n; ++i) {
        // Zero through entry n − 8, then 1 to 7 over the last seven entries, so the disc ends on a
        // step and not at zero: at 8 bits the last level is 255 − 224 = 31, and colour 200 ends at
        // 24. When n is below 8, `edge` is negative and entry 0 already lies on the steps.
        const int s = std::clamp(i - edge, 0, 8);
        for (int c = 0; c < 3; ++c) {
            const float channelColour = static_cast<float>(colourOf(colour, c));
            float value = 0.0f;
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                const float level = static_cast<float>(std::max(0, 255 - 32 * s));
                value = limitValue<T>(channelColour * level / 256.0f);
            } else if constexpr (std::is_same_v<T, std::uint16_t>) {
                const float level = static_cast<float>(std::max(0, 65535 - 8192 * s));
                value = limitValue<T>(channelColour * level / 256.0f);
            } else {
                // 0.12549 as the system has it, not 32 / 255.
                value = profileValueF(1.0f - 0.12549f * static_cast<float>(s), colourOf(colour, c));
            }
            writer.put(writer.channel(c), i, value);
        }
    }
    writer.wrote(n);
}

// Draws a complete soft disc first and then overwrites its flat inside with the rising values, so
// only the rim of the first build remains.
template <typename T>
void risingDisc(float x, QFProfileColour colour, QFRenderContext& context) noexcept
{
    const ProfileWriter<T> writer(context, QFProfileMode::replace);
    const int length = writer.length();
    if (length <= 0) {
        return;
    }
    x = atLeast(x, 2.0f);
    // The 8 entries taken off are the soft rim: for x = 10 the disc has 40 entries and the rise
    // covers 0..31, reaching full level at entry 31 (32² / 32 = 32 = f).
    float f = atMost(x * 4.0f - 8.0f, static_cast<float>(length));
    // For x = 2 the line above gives 0, which would be a divisor below; the floor of 4 makes the
    // rise take half of the 8-entry disc.
    f = atLeast(f, 4.0f);
    // Must come before the loop: it clears the tail and writes the inside too, and would wipe out
    // the rise if it ran afterwards.
    softDisc<T>(x, colour, QFProfileMode::replace, context);
    const int count = entriesBelow(f, length);
    for (int i = 0; i < count; ++i) {
        // (i + 1)² in float is the correctly rounded square, as the integer
        // square converted to float would be, without its overflow.
        const float step = static_cast<float>(i + 1);
        const float q = std::min(step * step / f, f);
        for (int c = 0; c < 3; ++c) {
            const int channelColour = colourOf(colour, c);
            float value = 0.0f;
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                value = static_cast<float>(channelColour) * q / f;
                value = value <= 0.0f ? 1.0f : atMost(value, 255.0f);
            } else if constexpr (std::is_same_v<T, std::uint16_t>) {
                value = wideColour(channelColour) * q / f;
                value = value <= 0.0f ? 1.0f : atMost(value, 65535.0f);
            } else {
                value = limitValue<T>(unitColour(channelColour) * q / f);
            }
            writer.put(writer.channel(c), i, value);
        }
    }
    writer.wrote(count);
}

// ---- Ramps -------------------------------------------------------------------

/// Entry widths of a ramp profile.
struct RampWidths {
    // 64 bits, because the widths come from 32-bit conversions and their sums, used as entry
    // positions below, could overflow an int.
    std::int64_t offset;  ///< A: entries left empty at the centre
    std::int64_t inside;  ///< D: inner ramp
    std::int64_t middle;  ///< C: flat band
    std::int64_t outside; ///< B: outer ramp
};

RampWidths rampWidths(float inside, float middle, float outside, float offset) noexcept
{
    RampWidths widths{};
    widths.offset = std::max<std::int64_t>(truncClamped<std::int32_t>(offset * 4.0f), 0);
    // At least 4, so that the outer ramp exists and ramp() can divide by its width.
    widths.outside = std::max<std::int64_t>(truncClamped<std::int32_t>(outside * 4.0f), 4);
    widths.middle = std::max<std::int64_t>(truncClamped<std::int32_t>(middle * 4.0f), 0);
    // A hole in the centre forces an inner ramp of at least 4 entries; without one a short ramp
    // stays as it is. An inside of 0.5 pixels is 2 entries, kept for offset 0 but raised to 4 for
    // an offset of 1 pixel. A negative width gives 0 or 4 by the same rule.
    std::int64_t d = truncClamped<std::int32_t>(inside * 4.0f);
    if (d < 0) {
        d = widths.offset >= 1 ? 4 : 0;
    } else if (d < 4 && widths.offset > 0) {
        d = 4;
    }
    widths.inside = d;
    return widths;
}

// The integer depths drop the fraction before limiting: colour 200 at u = 0.5 gives 100 at 8 bits
// and 25600 at 16.
template <typename T>
float rampValue(int colour, float u) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return limitValue<T>(static_cast<float>(truncToInt(static_cast<float>(colour) * u)));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return limitValue<T>(static_cast<float>(truncToInt(static_cast<float>(colour) * u * 256.0f)));
    } else {
        return limitValue<T>(unitColour(colour) * u);
    }
}

// Equals rampValue at u = 1, so the ramps join the band without a jump in scale.
template <typename T>
float rampBandValue(int colour) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return limitValue<T>(static_cast<float>(colour));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return limitValue<T>(wideColour(colour));
    } else {
        return limitValue<T>(unitColour(colour));
    }
}

// Lays the three parts end to end. Widths of 2, 3 and 4 pixels after an offset of 1 give the inner
// ramp entries 4..11, the band 12..23 and the outer ramp 24..39. Each part is cut to the profile
// separately, so one that starts past the end simply has an empty loop.
template <typename T>
void ramp(float inside, float middle, float outside, float offset, QFProfileColour colour, int num, int den,
          QFRenderContext& context) noexcept
{
    const ProfileWriter<T> writer(context, QFProfileMode::replace);
    const std::int64_t length = writer.length();
    if (length <= 0) {
        return;
    }
    // From 0 and not from the drawn end, because the entries of the offset are not written below
    // and must read as nothing.
    writer.clearTailForReplace(0);
    const RampWidths w = rampWidths(inside, middle, outside, offset);
    const auto putAll = [&](std::int64_t index, auto valueOf) {
        for (int c = 0; c < 3; ++c) {
            writer.put(writer.channel(c), static_cast<int>(index), valueOf(colourOf(colour, c)));
        }
    };

    // Inner ramp: rising from 0 to full over D entries.
    const std::int64_t innerEnd = std::min(length, w.offset + w.inside);
    // An inner width of 0 leaves this loop empty, which is what keeps the division by it from
    // happening.
    for (std::int64_t index = w.offset; index < innerEnd; ++index) {
        const float s = static_cast<float>(index - w.offset);
        const float t = std::min(s / static_cast<float>(w.inside), 1.0f);
        // powerLookup works in fixed point with 4096 as 1. Halfway up, t = 0.5 goes in as 2048,
        // and a power of 2 / 1 returns 1024, so u is 0.25.
        const float u = static_cast<float>(powerLookup(truncToInt(t * 4096.0f), num, den)) / 4096.0f;
        putAll(index, [u](int c) { return rampValue<T>(c, u); });
    }
    // Band: the full colour.
    const std::int64_t bandStart = w.offset + w.inside;
    const std::int64_t bandEnd = std::min(length, bandStart + w.middle);
    for (std::int64_t index = bandStart; index < bandEnd; ++index) {
        putAll(index, [](int c) { return rampBandValue<T>(c); });
    }
    // Outer ramp: falling from full over B entries.
    const std::int64_t outerStart = bandStart + w.middle;
    const std::int64_t outerEnd = std::min(length, outerStart + w.outside);
    for (std::int64_t index = outerStart; index < outerEnd; ++index) {
        const float s = static_cast<float>(index - outerStart);
        // Starts at 1 next to the band and ends at 1 / B, one step short of zero.
        const float t = std::min(1.0f - s / static_cast<float>(w.outside), 1.0f);
        const float u = static_cast<float>(powerLookup(truncToInt(t * 4096.0f), num, den)) / 4096.0f;
        putAll(index, [u](int c) { return rampValue<T>(c, u); });
    }
    // The ends are already cut to the length, so the result fits an int. Counting the empty offset
    // as written costs only some extra clearing later.
    writer.wrote(static_cast<int>(std::max({innerEnd, bandEnd, outerEnd})));
}

// ---- Blur --------------------------------------------------------------------

/// One array of the blur: a running window sum over [i − radius, i + radius)
/// cut to the profile. Integer depths sum exactly in 64 bits and truncate
/// the average, so the running sum gives exactly the direct average; floats
/// sum in double.
template <typename T>
void blurArray(const T* source, T* scratch, int length, int count, int radius) noexcept
{
    using Sum = std::conditional_t<std::is_integral_v<T>, std::int64_t, double>;
    // The window of entry 0 is [−radius, radius) cut to [0, radius). For radius 2 the windows are
    // entries 0..1, then 0..2, 0..3 and 1..4.
    Sum sum = 0;
    std::int64_t low = 0;
    std::int64_t high = std::min<std::int64_t>(length, radius);
    for (std::int64_t k = low; k < high; ++k) {
        sum += source[k];
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // At least 1, since the window of an entry contains that entry for radius ≥ 1. A radius of
        // 0 would divide by zero here, so blur() turns it away.
        const std::int64_t entries = high - low;
        if constexpr (std::is_integral_v<T>) {
            scratch[i] = static_cast<T>(sum / entries);
        } else {
            scratch[i] = static_cast<float>(sum / static_cast<double>(entries));
        }
        // Slide to i + 1: entry i + radius joins, entry i − radius leaves.
        if (i + radius < length) {
            sum += source[i + radius];
            ++high;
        }
        if (i - radius >= 0) {
            // Reads again a value that was added earlier, so the source must not change during the
            // pass; that is why the averages go to the scratch array first.
            sum -= source[i - radius];
            ++low;
        }
    }
}

template <typename T>
void blur(int radius, float extent, QFRenderContext& context) noexcept
{
    const QFProfileView<T> view = profileView<T>(context);
    if (radius <= 0 || view.length <= 0) {
        return;
    }
    // Entries from `count` on keep their values, though averages near it still read up to radius −
    // 1 entries past it. Radius 8 and extent 20 give 112 entries.
    const int count =
        std::clamp(truncToInt((static_cast<float>(radius) + extent) * 4.0f), 0, static_cast<int>(view.length));
    // The channels take turns with one scratch array, so each result is copied back before the
    // next channel starts.
    for (int c = 0; c < 3; ++c) {
        T* const array = view.channel(c);
        blurArray(array, view.scratch, view.length, count, radius);
        std::copy(view.scratch, view.scratch + count, array);
    }
    // Averaging spreads colour into entries that were zero, so the mark has to follow the blurred
    // range.
    if (count > knownZeroFrom(context)) {
        markProfileZeroFrom(context, count);
    }
}

// ---- Gamma -------------------------------------------------------------------

template <typename T>
void gamma(int num, int den, QFRenderContext& context) noexcept
{
    const QFProfileView<T> view = profileView<T>(context);
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        std::array<std::uint8_t, 256> map{};
        for (int v = 0; v < 256; ++v) {
            map[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(gammaLookup8(v, num, den));
        }
        // Zeros that stay zeros need no pass over the tail known to hold them.
        const int end = map[0] == 0 ? std::min(knownZeroFrom(context), view.length) : view.length;
        for (int c = 0; c < 3; ++c) {
            T* const array = view.channel(c);
            std::transform(array, array + end, array, [&map](std::uint8_t e) { return map[e]; });
        }
        if (map[0] != 0) {
            markProfileZeroFrom(context, view.length);
        }
    } else {
        // applyProfileGamma has already turned den = 0 away.
        const float p = static_cast<float>(num) / static_cast<float>(den);
        // 0^p is 0 for p > 0, so zero entries (most of a profile) keep their
        // value without a power.
        const bool zeroStays = p > 0.0f;
        // The view's length is 0 when an array is missing even if profileLength is positive;
        // taking the minimum then keeps the loop off null pointers.
        const int end = zeroStays ? std::min(knownZeroFrom(context), view.length) : view.length;
        for (int c = 0; c < 3; ++c) {
            T* const array = view.channel(c);
            for (int i = 0; i < end; ++i) {
                const T e = array[i];
                if (zeroStays && e == T{}) {
                    continue;
                }
                if constexpr (std::is_same_v<T, std::uint16_t>) {
                    // A negative power lifts values above 1, up to infinity for a zero entry; the
                    // minimum below brings them back to white before the conversion.
                    const float raised = std::pow(static_cast<float>(e) / 65535.0f, p) * 65535.0f;
                    array[i] = static_cast<std::uint16_t>(std::min(65535.0f, raised));
                } else {
                    array[i] = std::min(std::pow(e, p), 1.0f);
                }
            }
        }
        // A power of 0 or less turns zeros into white, so the tail is no longer zero and nothing
        // may skip it.
        if (!zeroStays) {
            markProfileZeroFrom(context, view.length);
        }
    }
}

/// Runs `build` for the context's depth; other depths build nothing.
template <typename Build>
void forDepth(QFRenderContext& context, Build&& build) noexcept
{
    // The visitor has to return something, hence the two zeros, which are ignored. The argument
    // `channel` matters only for its type, which the builders recover with decltype.
    visitDepth(context, 0, [&](auto channel) {
        build(channel);
        return 0;
    });
}

} // namespace

void buildGlowProfile(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept
{
    forDepth(context, [&](auto channel) { glow<decltype(channel)>(x, colour, mode, context); });
}

float buildRingProfile(float x, QFProfileColour colour, QFProfileMode mode, int width,
                       QFRenderContext& context) noexcept
{
    // The 0.0f is the result for a depth without a builder, the same length band() reports for an
    // empty profile.
    return visitDepth(context, 0.0f, [&](auto channel) {
        return band<decltype(channel)>(BandShape::ring, x, colour, mode, width, context);
    });
}

float buildFadeDiscProfile(float x, QFProfileColour colour, QFProfileMode mode, int width,
                           QFRenderContext& context) noexcept
{
    return visitDepth(context, 0.0f, [&](auto channel) {
        return band<decltype(channel)>(BandShape::fadeDisc, x, colour, mode, width, context);
    });
}

void buildSoftDiscProfile(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept
{
    forDepth(context, [&](auto channel) { softDisc<decltype(channel)>(x, colour, mode, context); });
}

void buildRisingDiscProfile(float x, QFProfileColour colour, QFRenderContext& context) noexcept
{
    forDepth(context, [&](auto channel) { risingDisc<decltype(channel)>(x, colour, context); });
}

// With den = 0 powerLookup hands its input back, so the ramps become linear.
void buildRampProfile(float inside, float middle, float outside, float offset, QFProfileColour colour, int num,
                      int den, QFRenderContext& context) noexcept
{
    forDepth(context, [&](auto channel) {
        ramp<decltype(channel)>(inside, middle, outside, offset, colour, num, den, context);
    });
}

void blurProfile(int radius, float extent, QFRenderContext& context) noexcept
{
    forDepth(context, [&](auto channel) { blur<decltype(channel)>(radius, extent, context); });
}

void applyProfileGamma(int num, int den, QFRenderContext& context) noexcept
{
    // Leaves the profile alone and keeps the zero divisor from the float division in gamma().
    if (den == 0) {
        return;
    }
    forDepth(context, [&](auto channel) { gamma<decltype(channel)>(num, den, context); });
}

const std::array<std::uint16_t, 4097>& logTable() noexcept
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together; later calls only return the reference.
    static const std::array<std::uint16_t, 4097> table = [] {
        std::array<std::uint16_t, 4097> t{};
        // Stands for the logarithm at 0, which has no finite value. It is above t[1] = 60495, so
        // the table descends from its first entry.
        t[0] = 65535;
        for (std::size_t i = 1; i < t.size(); ++i) {
            t[i] = static_cast<std::uint16_t>(std::lround(7272.96 * std::log(4096.0 / static_cast<double>(i))));
        }
        return t;
    }();
    return table;
}

// Multiplies in the logarithm and looks the result back up. For x = 2048 and 2 / 1, t[2048] is
// 5041, the target 10082 equals t[1024], and the answer 1024 is a quarter of 4096.
int powerLookup(int x, int num, int den) noexcept
{
    // Tested before the clamp, so x comes back unlimited in this case.
    if (den == 0) {
        return x;
    }
    x = std::clamp(x, 0, 4096);
    // t[0] is finite, so a root of 0 would not come out as 0: 1 / 2 would give the target 32768
    // and an entry near 45.
    if (x == 0) {
        return 0;
    }
    const std::array<std::uint16_t, 4097>& t = logTable();
    // 64 bits: num × t[x] overflows 32 for large numerators.
    const std::int64_t target = (std::int64_t{num} * t[static_cast<std::size_t>(x)] + den / 2) / den;
    if (target >= 65536) {
        return 0;
    }
    // The target is at or past t[1] = 60495. Leaving here also means the search below cannot end
    // on entry 0.
    if (target > 60494) {
        return 1;
    }
    // t[4095] is 2 and t[4096] is 0. Negative targets, from num and den of opposite signs, end
    // here too.
    if (target < 2) {
        return 4096;
    }
    // t descends: t[lo] > target > t[hi] holds throughout.
    int lo = 0;
    // The exits above leave targets from 2 to 60494, strictly between t[0] and t[4096], so the
    // bounds hold at the start. Halving 4096 takes at most 12 steps.
    int hi = 4096;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const std::int64_t value = t[static_cast<std::size_t>(mid)];
        // An exact hit is unique, because neighbouring entries differ by more than 1 before
        // rounding.
        if (value == target) {
            return mid;
        }
        if (value > target) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const std::int64_t above = t[static_cast<std::size_t>(lo)] - target;
    const std::int64_t below = target - t[static_cast<std::size_t>(hi)];
    // The nearer neighbour wins and a tie goes to the larger index: target 3 lies midway between
    // t[4094] = 4 and t[4095] = 2 and gives 4095.
    return above < below ? lo : hi;
}

int gammaLookup8(int v, int num, int den) noexcept
{
    v = std::clamp(v, 0, 255);
    // Scales to 0..4096 and back, rounding both ways: 127 is about half of 255, and 2048 is half
    // of 4096. For v = 128 and 2 / 1 the input is 2056, the power 1032, and the result 64, near
    // 128² / 255 ≈ 64.3.
    return (powerLookup((v * 4096 + 127) / 255, num, den) * 255 + 2048) >> 12;
}

float profileValueF(float level, int colour) noexcept
{
    // Dividing by 256 matches the integer bands. Colours above 256 can pass 1 at full level (300
    // gives about 1.17), so the limit below is needed.
    const float value = static_cast<float>(colour) * std::max(level, 0.0f) / 256.0f;
    return limitValue<float>(value);
}
