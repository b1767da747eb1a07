/*
 * Draws six lens-flare elements: Glow Ball, Circle Spread, Elliptical Caustic, Faded Ring, Disc
 * and Ellipse. Each renderer works out position, size and colour from the element record and the
 * context, returns true without drawing if the values it checks are not finite, builds a colour
 * profile over the radius, and hands it to a radial, ellipse or caustic draw. The profile lives in
 * one block of the context, so a build must be followed by its draw before the next build starts.
 * With the GPU flag on, a hit in the profile-row lookup skips the build. Glow Ball's CPU path and
 * Disc can instead reuse a profile that another band or tile has built.
 */
#include "render/elements/QFRadialElements.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/elements/QFElementRenderers.h"
#include "render/gl/OGLFlag.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFCausticDraw.h"
#include "render/radial/QFEllipseDraw.h"
#include "render/radial/QFProfileBlock.h"
#include "render/radial/QFProfiles.h"
#include "render/radial/QFRadialDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr QFProfileMode kReplace = QFProfileMode::replace;
constexpr QFProfileMode kAdd = QFProfileMode::add;

/// Degrees per radian as the radial elements have it (not 57.29578).
constexpr float kDegreesPerRadian = 57.2f;

float frameWidth(const QFRenderContext& context) noexcept
{
    return static_cast<float>(context.width);
}

float frameHeight(const QFRenderContext& context) noexcept
{
    return static_cast<float>(context.height);
}

/// A colour channel for a profile builder. Element values can be anything,
/// so the float is truncated with saturation.
int channel(float value) noexcept
{
    return truncToInt(value);
}

// The channels are not limited to 0..255 here. Levels above 255, such as the 280 of the Glow
// Ball's core, reach the builders unchanged.
QFProfileColour profileColour(float r, float g, float b) noexcept
{
    return {channel(r), channel(g), channel(b)};
}

QFProfileColour grey(int level) noexcept
{
    return {level, level, level};
}

/// How an element leans towards the flare centre: with (dx, dy) the offset
/// from the element to the centre and d its length, the relative distance
/// k = 2d / W and the direction a = atan2(dy, dx).
struct Lean {
    float k;
    float a;
};

// Example: in a frame 1920 wide with the flare centre at x = 960, an element at x = 1440 on the
// same height has dx = −480 and d = 480, so k = 0.5 and a = π. An element on the centre gives k =
// 0 and a = 0. A zero width makes k infinite or NaN, which the callers' allFinite tests turn away.
Lean leanTowardsCentre(const QFRenderContext& context, QFCentre centre) noexcept
{
    const float dx = context.centreX - centre.x;
    const float dy = context.centreY - centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    return {2.0f * d / frameWidth(context), std::atan2(dy, dx)};
}

/// Aspect and angle (degrees) of the ellipses that lean towards the flare
/// centre: round at the centre, flatter further out.
float leanAspect(const Lean& lean) noexcept
{
    // k = 0 gives 1, k = 1.5 gives 0.5, and k = 3, one and a half frame widths from the centre,
    // gives 0.
    return (3.0f - lean.k) / 3.0f;
}

float leanAngle(const Lean& lean) noexcept
{
    // The 90 degrees turn the ellipse across the line to the centre: a = 0 gives 90. With the
    // factor 57.2, a = π gives about 269.7 rather than 270.
    return lean.a * kDegreesPerRadian + 90.0f;
}

bool gpuPathOn() noexcept
{
    return oglIsEnabled(kOglGpu);
}

// ---- Profiles shared by the bands of a pass and the passes of one sub-frame ---

/// An element's built profile: the entries of the context's depth that its
/// builds left other than zero (every entry from `length` on is zero), and
/// the extent the build returned. The builds start by replacing the
/// profile, so what they leave depends only on the element and the
/// context's values, never on the profile before them.
class BuiltProfile : public QFSetup {
public:
    /// The profile the context's builds have just left.
    BuiltProfile(const QFRenderContext& context, float extent) : extent_(extent), depth_(context.bitDepth)
    {
        // The lambda's argument matters only for its type, which is the entry type T of the
        // context's depth.
        visitDepth(context, 0, [&](auto zero) {
            using T = decltype(zero);
            const QFProfileView<T> view = profileView<T>(context);
            // Only the part that may hold something other than zero is copied; restore() makes the
            // zero tail again by itself.
            length_ = std::min(knownZeroFrom(context), view.length);
            // The max keeps a negative length from turning into a huge unsigned size.
            const std::size_t bytes = static_cast<std::size_t>(std::max(0, length_)) * sizeof(T);
            // The three channels lie one after the other: 100 entries of 2 bytes take 600 bytes,
            // with channels at offsets 0, 200 and 400. A failed allocation here is caught in
            // buildOrShareProfile.
            entries_.resize(3 * bytes);
            // The bytes > 0 test keeps memcpy away from the data pointer of an empty vector, which
            // may be null.
            for (int c = 0; c < 3 && bytes > 0; ++c) {
                std::memcpy(entries_.data() + static_cast<std::size_t>(c) * bytes, view.channel(c), bytes);
            }
            return 0;
        });
    }

    // Counts the copied entries only, not the object around them.
    std::size_t byteSize() const noexcept override { return entries_.size(); }
    float extent() const noexcept { return extent_; }

    /// Puts the profile into the context's block as the builds would leave
    /// it. False for a context of another depth or profile length.
    bool restore(QFRenderContext& context) const noexcept
    {
        // The entries are stored as raw bytes of one depth's type, so at another depth they would
        // be read as the wrong type.
        if (context.bitDepth != depth_) {
            return false;
        }
        return visitDepth(context, false, [&](auto zero) {
            using T = decltype(zero);
            const QFProfileView<T> view = profileView<T>(context);
            // Refuses before anything is written, so the caller can still build into an untouched
            // block. A longer block is accepted, because the entries past the stored length are
            // zero anyway.
            if (view.length < length_) {
                return false;
            }
            const std::size_t bytes = static_cast<std::size_t>(std::max(0, length_)) * sizeof(T);
            // This has to be read before the mark is moved below: it tells how far the block's
            // previous profile reached, and so how much of it must be cleared.
            const int zeroFrom = std::min(knownZeroFrom(context), view.length);
            for (int c = 0; c < 3; ++c) {
                T* const array = view.channel(c);
                if (bytes > 0) {
                    std::memcpy(array, entries_.data() + static_cast<std::size_t>(c) * bytes, bytes);
                }
                // Clears what the previous profile left beyond the new one. With an old mark of
                // 500 and a stored length of 200, entries 200 to 499 are set to zero; from 500 on
                // they already are.
                if (zeroFrom > length_) {
                    std::fill(array + length_, array + zeroFrom, T{});
                }
            }
            // The lower mark is true only once the tail has been cleared. Set earlier or left out,
            // it would misstate where the zeros begin for the code that reads it with
            // knownZeroFrom.
            markProfileZeroFrom(context, length_);
            return true;
        });
    }

private:
    float extent_;
    std::int16_t depth_;
    // Entries per channel, not bytes and not the sum over the three channels.
    std::int32_t length_ = 0;
    std::vector<std::uint8_t> entries_;
};

/// Runs `build` (which fills the context's profile and returns the extent)
/// or puts the profile that another band of the pass drawn on several
/// threads, or another motion-blur tile of the sub-frame (QFPass::sharing),
/// built for the element back into the context.
template <typename Build>
float buildOrShareProfile(const QFElementRecord& element, QFRenderContext& context, Build&& build)
{
    const QFPass* const pass = context.pass;
    const QFPass* sharing = nullptr;
    if (pass != nullptr) {
        // A sharing pass set by the motion-blur tiles wins over the pass itself. A pass of its own
        // is used only with more than one worker; otherwise nobody could reuse the profile, and
        // the copy would be wasted.
        sharing = pass->sharing != nullptr ? pass->sharing : (pass->workers > 1 ? pass : nullptr);
    }
    if (sharing == nullptr) {
        return build();
    }
    // The key is the element's address, so there is room for one profile per element. An element
    // with several, such as Circle Spread with one per disc, cannot go through here.
    if (const std::shared_ptr<const QFSetup> shared = sharing->preparedFor(&element)) {
        // The cast is unchecked: nothing but a BuiltProfile may be stored under the address of an
        // element that uses this function.
        const auto& profile = static_cast<const BuiltProfile&>(*shared);
        if (profile.restore(context)) {
            return profile.extent();
        }
    }
    // The copy is taken from the context's block, so nothing may touch the block between the build
    // and the copy.
    const float extent = build();
    // Storing is optional. If memory runs out, the context still holds the finished profile and
    // this band draws as usual.
    try {
        sharing->rememberOnce(&element, std::make_shared<const BuiltProfile>(context, extent));
    } catch (const std::bad_alloc&) {
        // The other bands and tiles build it themselves.
    }
    return extent;
}

// ---- Glow Ball ---------------------------------------------------------------

/// Builds the Glow Ball's profile and returns its extent in pixels.
float buildGlowBallProfile(const QFElementRecord& element, QFRenderContext& context) noexcept
{
    const float w = frameWidth(context);
    // s sizes the glows and c the ring. c leaves out the element's own scale, so the ring does not
    // grow with it; the ext[0] factor applies to both.
    float s = context.scale * element.scale;
    float c = context.scale;
    if (element.ext[1] > 0.0f) {
        const float total = std::clamp(element.ext[0], 0.0f, 5.0f);
        s *= total;
        c *= total;
    }
    const float b = context.brightness;
    // The radius grows linearly with brightness up to 1 and with its square above. For w = 1920
    // and s = 1, b = 0.5 gives 480 pixels, b = 1 gives 960 and b = 2 gives 3840.
    float u = w * 0.5f * s * b;
    if (b > 1.0f) {
        u *= b;
    }
    const QFProfileColour inner = profileColour(context.colorR * context.colorR * element.color1.r,
                                                context.colorG * context.colorG * element.color1.g,
                                                context.colorB * context.colorB * element.color1.b);
    // The blur follows the frame width alone, not the element's scale: 48 at a width of 1920.
    const int wideBlur = truncToInt(w * 0.025f);
    float extent = u;

    // The first build replaces the block's content and the later ones add to it. The order decides
    // the softness: each blur acts on everything added so far, so this glow is blurred most.
    buildGlowProfile(u, inner, kReplace, context);
    blurProfile(wideBlur, extent * 1.3f, context);
    blurProfile(wideBlur, extent * 1.3f, context);

    const QFProfileColour outer = profileColour(element.color2.r * context.colorR * 0.25f,
                                                element.color2.g * context.colorG * 0.25f,
                                                element.color2.b * context.colorB * 0.25f);
    const float outerRadius = w * s * 0.3f;
    // At low brightness the outer glow is the larger one: with w = 1920, s = 1 and b = 0.5 it
    // reaches 576 pixels against 480. The extent must grow before the next blur, whose range is
    // taken from it.
    extent = std::max(extent, outerRadius);
    buildGlowProfile(outerRadius, outer, kAdd, context);
    buildGlowProfile(w * s * 0.2f, outer, kAdd, context);
    buildGlowProfile(w * s * 0.1f, outer, kAdd, context);
    blurProfile(wideBlur, extent * 1.3f, context);

    // The 0.04 keeps the highlights from shrinking to nothing at brightness 0. With b = 1, s = 1
    // and w = 1920 their radii are about 499, 300 and 120 pixels.
    const float q = b + 0.04f;
    for (const auto& [factor, level] : {std::pair{0.25f, 64}, std::pair{0.15f, 64}, std::pair{0.06f, 280}}) {
        const float radius = w * factor * s * q;
        extent = std::max(extent, radius);
        buildGlowProfile(radius, grey(level), kAdd, context);
    }
    blurProfile(truncToInt(w * 0.005f), extent * 1.3f, context);

    const float core = q * 0.05f + 0.05f;
    extent = std::max(extent, core);
    // Added after the last blur, so the core is not softened.
    buildGlowProfile(core, grey(280), kAdd, context);
    // Takes in the range the blurs could spread into. The ring below is added unblurred and is
    // compared with this widened extent.
    extent *= 1.3f;

    if (element.check2 != 0) {
        // The sign of the angle does not matter, and the floor of 0.01 keeps the ring from
        // vanishing. With c = 1 and w = 1920, an angle of 25 gives a radius of 192 pixels and an
        // angle of 0 gives 1.92.
        const float ring = c * std::max(std::fabs(element.angle / 25.0f), 0.01f) * w / 10.0f;
        extent = std::max(extent, ring);
        const float strength = element.brightness;
        const QFProfileColour ringColour = profileColour(context.colorR * 45.0f * strength,
                                                         context.colorG * 6.0f * strength, strength * context.colorB);
        // width / 50 is an integer division: 1920 gives 38, and a softness of 0.5 then gives 19.
        const int softness = truncToInt(static_cast<float>(context.width / 50) * element.softness);
        buildRingProfile(ring, ringColour, kAdd, softness, context);
    }
    // 300 out of 300 is neutral and skips the step. It comes last so that it acts on the sum of
    // all layers, the ring included.
    if (element.seed3 != 300) {
        applyProfileGamma(element.seed3, 300, context);
    }
    return extent;
}

// ---- Circle Spread -----------------------------------------------------------

/// One disc of a Circle Spread.
struct SpreadDisc {
    QFCentre centre;
    float radius;
    int fade;
    QFProfileColour colour;
};

/// The fixed quantities of a Circle Spread for one frame.
struct SpreadFrame {
    float largerSide;   ///< M
    float lightDistance; ///< D
    float start;
    float span;
    float verticalSpread; ///< V
    float size;           ///< S
    float gainR, gainG, gainB;
    float brightness;
};

SpreadFrame spreadFrame(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    SpreadFrame frame{};
    frame.largerSide = static_cast<float>(std::max(context.width, context.height));
    const float dx = context.centreX - context.lightX;
    const float dy = context.centreY - context.lightY;
    frame.lightDistance = std::sqrt(dx * dx + dy * dy);
    // With start and span, a disc whose noise is k = −0.5 and p = 0 lands exactly on `position`:
    // for position 1 and softness 5, start is 0.5 and span 1, so 0.5 × 1 + 0.5 = 1.
    frame.start = element.position - element.softness / 10.0f;
    frame.span = element.softness / 5.0f;
    frame.verticalSpread = element.ext[2] / 100.0f;
    frame.size = context.scale * element.scale;
    frame.gainR = element.brightness * context.colorR;
    frame.gainG = element.brightness * context.colorG;
    frame.gainB = element.brightness * context.colorB;
    frame.brightness = context.brightness;
    return frame;
}

/// The remainder by 8 with the sign of the dividend, as C's % has it.
int remainder8(int value) noexcept
{
    return value % 8;
}

/// Disc i: its place along the mirrored axis, size, fade and colour, all
/// drawn from the hash noise of the element's three seeds.
SpreadDisc spreadDisc(const QFElementRecord& element, const QFRenderContext& context, const SpreadFrame& frame,
                      int i) noexcept
{
    const int s1 = element.seed1;
    const int s2 = element.seed2;
    const int s3 = element.seed3;
    const float w = frameWidth(context);
    const float h = frameHeight(context);
    const int j = i + s1;
    // L is kept as a 16-bit value: it wraps for large seeds.
    const int l = s1 < 0 ? 0 : static_cast<std::int16_t>(i + s1);
    // With a negative seed1, l is 0 for every disc, so all share k and the noise in radius and
    // fade. Only p, which comes from j, still sets their places apart.
    const float k = hashNoise((s1 < 0 ? l : j) + 900);
    const float p = hashNoise(j + 600);

    SpreadDisc disc{};
    const float along = (p * (frame.lightDistance / w) * 0.5f + (k + 1.0f)) * frame.span + frame.start;
    // The axis points away from the light: along = 1 is the point opposite it, whereas position 1
    // in axisPosition is the light itself.
    disc.centre.x = context.centreX + along * (context.centreX - context.lightX);
    // The same p moves the disc along the axis and up or down. With ext[2] = 100, a height of 1080
    // and p = 0.5, the vertical shift is 180 pixels.
    disc.centre.y = context.centreY + along * (context.centreY - context.lightY) + p * (h / 3.0f * frame.verticalSpread);
    // The first part varies freely and the second grows with k², so discs with a large |k| tend to
    // be larger. 3 * width / 100 is an integer division: 57 at a width of 1920.
    disc.radius = hashNoiseAbs(l + 920) * w * 3.0f / 100.0f * frame.size +
                  static_cast<float>(3 * context.width / 100) * frame.size * (k * k);
    // At k = 0 just the constant 8 is left. With a width of 1920, k = 1 and a noise of 0.5 the
    // fade is 0.5 × 192 + 8 = 104.
    disc.fade = truncToInt(hashNoiseAbs(l + 520) * static_cast<float>(10 * context.width / 100) * (k * k) + 8.0f);

    // A negative seed2 gives all discs the same shade, since i does not enter. Otherwise the shade
    // repeats every eight discs, with seed2 choosing which stretch of the noise is used.
    const int shade = s2 < 0 ? remainder8(s1 + 920) : remainder8(j + 920) + s2;
    const float f = 1.0f - hashNoiseAbs(shade);
    float fR = f;
    float fG = f;
    float fB = f;
    // A negative seed3 keeps the element's own tint. Otherwise each channel gets its own noise,
    // with seed3 weighted 1, 3 and 5: j = 3 and seed3 = 1 give remainders of 4 for red, 6 for
    // green and 4 for blue.
    if (s3 >= 0) {
        fR = hashNoiseAbs(s2 + remainder8(j + s3 + 7200)) * f;
        fG = hashNoiseAbs(s2 + remainder8(j + 3 * s3 + 7400)) * f;
        fB = f * hashNoiseAbs(s2 + remainder8(j + 5 * s3 + 7500));
    }
    // Truncated to bytes; a negative product (a negative brightness from a
    // file) gives black rather than wrapping round to a bright byte.
    const auto byte = [](float value) { return std::clamp(truncToInt(std::min(255.0f, value)), 0, 255); };
    disc.colour = {byte(element.color1.r * frame.brightness * frame.gainR * fR),
                   byte(element.color1.g * frame.brightness * frame.gainG * fG),
                   byte(element.color1.b * frame.brightness * frame.gainB * fB)};
    return disc;
}

// ---- Elliptical Caustic --------------------------------------------------------

/// The caustic's colour fractions: brightness × light colour × colour / 255.
struct CausticColour {
    float r, g, b;
};

// The radii 70 and 120 are fixed and do not follow the frame; the size on screen comes from the
// length given to the draw. The colours scale with k, so the caustic fades to black as the element
// nears the flare centre.
void buildCausticProfile(float k, const CausticColour& c, float size, QFRenderContext& context) noexcept
{
    buildRisingDiscProfile(70.0f, profileColour(k * 249.0f * c.r, k * 132.0f * c.g, k * 40.0f * c.b), context);
    buildFadeDiscProfile(120.0f, profileColour(k * 50.0f * c.r, k * 44.0f * c.g, k * 144.0f * c.b), kAdd, 250,
                         context);
    // Size 1 gives a blur of 25 over a range of 256.
    const int blur = truncToInt(size * 25.6f);
    blurProfile(blur, size * 256.0f, context);
    blurProfile(blur, size * 256.0f, context);
}

void buildCausticRimProfile(float rim, float k, const CausticColour& c, float size,
                            QFRenderContext& context) noexcept
{
    // Half strength at the flare centre, full at k = 1. Unlike the caustic, the rim does not go
    // dark at the centre.
    const float g = k * 0.5f + 0.5f;
    // The cap holds the softness and blur of the rim, not its radius. At a width of 1920 and size
    // 4 the ring's softness is 64 × 3 = 192 instead of 256.
    const float limited = std::min(size, 3.0f);
    buildRisingDiscProfile(rim, profileColour(c.r * 20.0f * g, c.g * 20.0f * g, c.b * 32.0f * g), context);
    buildFadeDiscProfile(rim, profileColour(c.r * 30.0f * g, c.g * 30.0f * g, c.b * 43.0f * g), kAdd,
                         truncToInt(rim / 20.0f), context);
    buildRingProfile(rim, profileColour(c.r * 20.0f * g, c.g * 16.0f * g, c.b * 50.0f * g), kAdd,
                     truncToInt(static_cast<float>(context.width / 30) * limited), context);
    blurProfile(truncToInt(static_cast<float>(context.width / 130) * limited), rim * 1.2f, context);
}

// ---- Faded Ring ----------------------------------------------------------------

void buildFadedRingProfile(float radius, float k, float gainR, float gainG, float gainB, float size,
                           QFRenderContext& context) noexcept
{
    // Half strength at the flare centre, full at k = 1. A narrow reddish ring replaces the old
    // profile, a narrow yellowish one is added 2% further in, and a broad bluish one lies over
    // both. At a width of 1920 and size 1 the softnesses are 64 and 128 and the blur is 14.
    const float g = k * 0.5f + 0.5f;
    const int narrow = truncToInt(static_cast<float>(context.width / 30) * size);
    const int broad = truncToInt(static_cast<float>(context.width / 15) * size);
    buildRingProfile(radius, profileColour(gainR * 170.0f * g, gainG * 50.0f * g, gainB * 5.0f * g), kReplace, narrow,
                     context);
    buildRingProfile(radius * 0.98f, profileColour(gainR * 50.0f * g, gainG * 50.0f * g, gainB * 5.0f * g), kAdd,
                     narrow, context);
    buildRingProfile(radius * 0.98f, profileColour(gainR * 5.0f * g, gainG * 10.0f * g, gainB * 60.0f * g), kAdd,
                     broad, context);
    blurProfile(truncToInt(static_cast<float>(context.width / 130) * size), radius * 1.2f, context);
}

// ---- Disc and Ellipse ----------------------------------------------------------

/// The ramp widths of Disc and Ellipse in pixels, their total, colour and
/// blur.
struct DiscRamps {
    float offset;
    float inside;
    float middle;
    float outside;
    float total;
    QFProfileColour colour;
    float blur;
};

DiscRamps discRamps(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    const float w = frameWidth(context);
    const float m = context.scale * element.scale * w * 0.5f;
    DiscRamps ramps{};
    // count is a percentage that starts at 1, so count 1 means no offset; the seeds are
    // thousandths. With m = 960, count 11, and seeds 500, 0 and 250, the widths are 96, 480, 0 and
    // 240, and the total is 816.
    ramps.offset = static_cast<float>(element.count - 1) / 100.0f * m;
    ramps.inside = static_cast<float>(element.seed1) / 1000.0f * m;
    ramps.middle = static_cast<float>(element.seed2) / 1000.0f * m;
    ramps.outside = static_cast<float>(element.seed3) / 1000.0f * m;
    ramps.total = ramps.offset + ramps.inside + ramps.middle + ramps.outside;
    ramps.colour = profileColour(element.brightness * context.colorR * element.color1.r,
                                 element.brightness * context.colorG * element.color1.g,
                                 element.brightness * context.colorB * element.color1.b);
    ramps.blur = w * element.softness / 512.0f;
    return ramps;
}

/// The ramps follow the power (angle + 180) / 90: 2 at 0 degrees, 1 at −90,
/// 3 at 90.
void buildDiscRamps(const QFElementRecord& element, const DiscRamps& ramps, QFRenderContext& context) noexcept
{
    // The power is passed as a whole numerator over 90, so the angle acts in whole degrees: −45
    // gives 135 / 90 = 1.5.
    buildRampProfile(ramps.inside, ramps.middle, ramps.outside, ramps.offset, ramps.colour,
                     truncToInt(element.angle + 180.0f), 90, context);
    if (ramps.blur > 0.0f) {
        blurProfile(truncToInt(ramps.blur), ramps.total * 1.3f, context);
        blurProfile(truncToInt(ramps.blur), ramps.total * 1.3f, context);
    }
}

} // namespace

// p is not limited to 0..1: −1 gives the point opposite the light, and 2 one twice as far out as
// the light.
QFCentre axisPosition(const QFRenderContext& context, float p) noexcept
{
    return {context.centreX + (context.lightX - context.centreX) * p,
            context.centreY + (context.lightY - context.centreY) * p};
}

QFCentre elementPosition(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    const float tracking = std::floor(element.ext[2]);
    // The limits come before the cast, because converting NaN or a huge float to int is undefined.
    // NaN fails both comparisons and gives 0; 1.7 gives 1, and −0.5, floored to −1, gives 0.
    const int mode = tracking >= 3.0f ? 3 : tracking >= 0.0f ? static_cast<int>(tracking) : 0;
    QFCentre centre{};
    switch (mode) {
    case 1:
        centre = {context.lightX, context.centreY};
        break;
    case 2:
        centre = {context.centreX, context.lightY};
        break;
    case 3:
        centre = {context.centreX, context.centreY};
        break;
    default:
        centre = axisPosition(context, element.position);
        break;
    }
    if (element.ext[3] != 0.0f) {
        centre.x += frameWidth(context) * element.ext[3];
    }
    if (element.ext[4] != 0.0f) {
        centre.y += frameHeight(context) * element.ext[4];
    }
    return centre;
}

QFElementTexture::QFElementTexture(const QFElementRecord& element, QFRenderContext& context) : context_(context)
{
    // Cleared first, so that present() cannot report pixels left over from before when the element
    // has no texture id.
    context_.texturePixels = nullptr;
    if (element.textureId != 0) {
        getElementTexture(element, context_);
    }
}

// As a destructor this also runs on the early returns of the renderers.
QFElementTexture::~QFElementTexture()
{
    context_.texturePixels = nullptr;
}

bool QFElementTexture::present() const noexcept
{
    return context_.texturePixels != nullptr;
}

void QFElementTexture::placeAt(QFCentre centre) noexcept
{
    if (!present()) {
        return;
    }
    // The position is cut to a whole pixel before half the texture size is taken off, and the
    // result is cut again: with noisePosition 0, x = 100.7 and a texture 65 wide give 100, then
    // 67.5, then 67.
    const float x = static_cast<float>(truncToInt((context_.lightX - context_.centreX) * context_.noisePosition + centre.x));
    const float y = static_cast<float>(truncToInt((context_.lightY - context_.centreY) * context_.noisePosition + centre.y));
    context_.textureX = truncToInt(x - static_cast<float>(context_.textureWidth) * 0.5f);
    context_.textureY = truncToInt(y - static_cast<float>(context_.textureHeight) * 0.5f);
}

bool renderGlowBall(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    const QFCentre centre = axisPosition(context, element.position);
    // Values that cannot be drawn are not an error: the element is left out and reported as done.
    if (!allFinite(centre.x, centre.y, context.scale, element.scale, context.brightness)) {
        return true;
    }
    texture.placeAt(centre);
    const bool wide = element.check1 != 0;
    if (gpuPathOn()) {
        const QFGpuProfileRow row = findGpuProfileRow(element, element.count, context, true);
        // On a hit nothing is built, so there is no extent to pass on; 0 takes its place beside
        // the row.
        const float extent = row.hit ? 0.0f : buildGlowBallProfile(element, context);
        return wide ? drawWideDiscGL(centre.x, centre.y, extent, context, row)
                    : drawDiscGL(centre.x, centre.y, extent, context, row);
    }
    const float extent = buildOrShareProfile(element, context, [&] { return buildGlowBallProfile(element, context); });
    return drawRadial(centre.x, centre.y, extent, wide, context, &element);
}

bool renderCircleSpread(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    const SpreadFrame frame = spreadFrame(element, context);
    if (!allFinite(frame.lightDistance, frame.start, frame.span, frame.verticalSpread, frame.size, frame.gainR,
                   frame.gainG, frame.gainB, frame.brightness)) {
        return true;
    }
    const bool wide = element.check1 != 0;
    bool result = true;
    for (int i = 0; i < element.count; ++i) {
        // Each disc has its own limit between the larger side and less of it: with a side of 1920
        // and a noise of 0.5 it is 1680. As the light moves away from the centre, discs drop out
        // one by one. The noise depends on i alone, so the seeds do not change which ones go
        // first.
        if (!(frame.lightDistance < frame.largerSide - 0.25f * frame.largerSide * hashNoiseAbs(i))) {
            continue;
        }
        const SpreadDisc disc = spreadDisc(element, context, frame, i);
        bool drawn = true;
        if (gpuPathOn()) {
            // The disc's index is the key, so that each disc gets a row of its own.
            const QFGpuProfileRow row = findGpuProfileRow(element, static_cast<std::int16_t>(i), context, false);
            if (!row.hit) {
                buildFadeDiscProfile(disc.radius, disc.colour, kReplace, disc.fade, context);
            }
            drawn = wide ? drawWideDiscGL(disc.centre.x, disc.centre.y, disc.radius, context, row)
                         : drawDiscGL(disc.centre.x, disc.centre.y, disc.radius, context, row);
        } else {
            // Replaces the profile of the disc before, so building and drawing must alternate.
            buildFadeDiscProfile(disc.radius, disc.colour, kReplace, disc.fade, context);
            texture.placeAt(disc.centre);
            drawn = drawRadial(disc.centre.x, disc.centre.y, disc.radius, wide, context, &element);
        }
        // Every disc counts: one failed draw fails the element.
        result = drawn && result;
    }
    return result;
}

bool renderEllipticalCaustic(const QFElementRecord& element, QFRenderContext& context)
{
    // No noise texture is used here, so the pointer is simply cleared instead of being held
    // through QFElementTexture.
    context.texturePixels = nullptr;
    const QFCentre centre = axisPosition(context, element.position);
    const Lean lean = leanTowardsCentre(context, centre);
    const float size = context.scale * element.scale;
    const CausticColour colour{element.brightness * context.colorR * element.color1.r / 255.0f,
                               element.brightness * context.colorG * element.color1.g / 255.0f,
                               element.brightness * context.colorB * element.color1.b / 255.0f};
    if (!allFinite(centre.x, centre.y, lean.k, lean.a, size, colour.r, colour.g, colour.b)) {
        return true;
    }
    const float w = frameWidth(context);
    const float k = lean.k;
    const bool wide = element.check1 != 0;

    // At a width of 1920 and size 1 this is 48 pixels at the flare centre and 96 at k = 1.
    const float length = (w / 40.0f * k + w / 40.0f) * size;
    // The element has two profiles, and the keys 1 and 2 keep their rows apart. With the GPU path
    // off, the unkeyed row must count as no hit, or the draw would use a profile that was never
    // built.
    const QFGpuProfileRow causticRow =
        gpuPathOn() ? findGpuProfileRow(element, 1, context, true) : kUnkeyedProfileRow;
    if (!causticRow.hit) {
        buildCausticProfile(k, colour, size, context);
    }
    // The angle given here is 90 − a, while the rim's leanAngle is 90 + a, so the two cannot be
    // exchanged. A failed draw ends the element without its rim.
    if (!drawCausticGL(context, centre.x, centre.y, length, k * 1.5f, k * 0.55f, 90.0f - lean.a * kDegreesPerRadian,
                       k * 0.7f, k, wide, causticRow)) {
        return false;
    }

    const float rim = w * 0.125f * size;
    const QFGpuProfileRow rimRow =
        gpuPathOn() ? findGpuProfileRow(element, 2, context, true) : kUnkeyedProfileRow;
    if (!rimRow.hit) {
        // This replaces the caustic's profile in the block, so it must stay behind the caustic's
        // draw.
        buildCausticRimProfile(rim, k, colour, size, context);
    }
    return drawRotatedEllipseGL(context, centre.x, centre.y, rim, leanAspect(lean), leanAngle(lean), wide, rimRow);
}

bool renderFadedRing(const QFElementRecord& element, QFRenderContext& context)
{
    context.texturePixels = nullptr;
    const QFCentre centre = axisPosition(context, element.position);
    const Lean lean = leanTowardsCentre(context, centre);
    const float size = context.scale * element.scale;
    const float radius = frameWidth(context) * 0.25f * context.scale * element.scale;
    const float gainR = element.brightness * context.colorR;
    const float gainG = element.brightness * context.colorG;
    const float gainB = element.brightness * context.colorB;
    if (!allFinite(centre.x, centre.y, lean.k, lean.a, size, radius, gainR, gainG, gainB)) {
        return true;
    }
    const QFGpuProfileRow row =
        gpuPathOn() ? findGpuProfileRow(element, element.count, context, true) : kUnkeyedProfileRow;
    if (!row.hit) {
        buildFadedRingProfile(radius, lean.k, gainR, gainG, gainB, size, context);
    }
    // The aspect and angle flatten the ring with distance, so it is a full circle only at the
    // flare centre.
    return drawEllipseElementGL(context, element, centre.x, centre.y, radius, leanAspect(lean), leanAngle(lean),
                                2.0f * lean.k, 0.0f, element.check1 != 0, row);
}

bool renderDisc(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    const QFCentre centre = elementPosition(element, context);
    const DiscRamps ramps = discRamps(element, context);
    if (!allFinite(centre.x, centre.y, ramps.offset, ramps.inside, ramps.middle, ramps.outside, ramps.total,
                   ramps.blur, element.angle)) {
        return true;
    }
    // The returned extent is not needed, as ramps.total is worked out anew in every band and tile.
    buildOrShareProfile(element, context, [&] {
        buildDiscRamps(element, ramps, context);
        return ramps.total;
    });
    texture.placeAt(centre);
    // The element is passed on only when its texture was found; otherwise the draw gets null.
    return drawRadial(centre.x, centre.y, ramps.total, element.check1 != 0, context,
                      texture.present() ? &element : nullptr);
}

bool renderEllipse(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    const QFCentre centre = elementPosition(element, context);
    const Lean lean = leanTowardsCentre(context, centre);
    // Not const, because the GPU branch below may widen the total.
    DiscRamps ramps = discRamps(element, context);
    if (!allFinite(centre.x, centre.y, lean.k, lean.a, ramps.offset, ramps.inside, ramps.middle, ramps.outside,
                   ramps.total, ramps.blur, element.angle)) {
        return true;
    }
    texture.placeAt(centre);
    if (gpuPathOn()) {
        const QFGpuProfileRow row = findGpuProfileRow(element, element.count, context, true);
        if (!row.hit) {
            buildDiscRamps(element, ramps, context);
            if (element.check2 != 0) {
                // The GPU draw blurs the profile once more.
                ramps.total *= 1.3f;
                // The total was widened first, so that both these blurs and the draw cover the
                // larger radius.
                blurProfile(truncToInt(ramps.blur), ramps.total, context);
                blurProfile(truncToInt(ramps.blur), ramps.total, context);
            }
        }
        return drawEllipseElementGL(context, element, centre.x, centre.y, ramps.total, leanAspect(lean),
                                    leanAngle(lean), 2.0f * lean.k, 0.0f, element.check1 != 0, row);
    }
    // The CPU path builds the plain ramps whatever check2 says, and builds them on every call
    // without sharing.
    buildDiscRamps(element, ramps, context);
    return drawEllipseElementGL(context, element, centre.x, centre.y, ramps.total, leanAspect(lean), leanAngle(lean),
                                2.0f * lean.k, 0.0f, element.check1 != 0, kUnkeyedProfileRow);
}
