/*
 * Draws radial profiles with immediate-mode GL by mapping one row of a cached profile texture onto
 * triangle fans or, for caustics, onto a grid of quads. A caller can get a row from
 * findGpuProfileRow and pass it to a draw, which readies the frame, then uploads or reuses the row
 * through uploadProfileTexture and takes its texture coordinates from there. Fans are sized by the
 * row's length and caustic meshes by the radius. The selected cache, the bound texture and the
 * texture environment are shared state, so the order of these steps matters.
 */
#include "render/radial/QFRadialGpu.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFHookArray.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLContext.h"
#include "render/gl/OGLElementCache.h"
#include "render/gl/OGLFlag.h"
#include "render/gl/OGLFrame.h"
#include "render/gl/OGLHalfFloat.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/radial/QFCausticCurves.h"
#include "render/radial/QFEllipseAspect.h"
#include "render/radial/QFProfileBlock.h"
#include "render/radial/QFSweep.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kTwoPi = 6.2831853f;
/// Degrees per radian as the radial routines have it (not 57.29578).
constexpr float kDegreesPerRadian = 57.2f;
/// 1 / 65535: 16-bit profile entries as half floats of 0..1.
constexpr float kSixteenBitScale = 1.5259022e-05f;

// Counts the rows that reached the texture. Relaxed ordering is enough because no other data is
// published through the counter.
std::atomic<std::uint64_t>& uploads() noexcept
{
    static std::atomic<std::uint64_t> count{0};
    return count;
}

/// The highest profile entry from `profileLength` − 1 down to 3 whose red,
/// green or blue is lit, or 2 when none is.
template <typename T>
std::int32_t lastLitEntry(const QFRenderContext& context) noexcept
{
    const QFProfileView<T> profile = profileView<T>(context);
    // Entries 0 to 2 are never tested, so a profile of three entries or fewer gives 2, the same as
    // a dark one.
    for (std::int32_t i = profile.length - 1; i >= 3; --i) {
        const auto at = static_cast<std::size_t>(i);
        if (profile.red[at] != T{} || profile.green[at] != T{} || profile.blue[at] != T{}) {
            return i;
        }
    }
    return 2;
}

/// Texels 0 .. m − 1 from entries 0, 2, ..., 2 (m − 1), then zeros up to n:
/// 8-bit entries as bytes, the others as half floats of 0..1.
template <typename T, typename Texel>
void fillRow(const QFRenderContext& context, std::int32_t lit, std::int32_t texels, Texel* out) noexcept
{
    const QFProfileView<T> profile = profileView<T>(context);
    for (std::int32_t j = 0; j < texels; ++j) {
        for (int c = 0; c < 3; ++c) {
            Texel value{};
            if (j < lit) {
                // Texel j takes entry 2j, so the row holds the profile at half resolution. The
                // caller keeps `lit` at or below half the profile length, which keeps 2j inside
                // the profile.
                const T entry = profile.channel(c)[static_cast<std::size_t>(2 * j)];
                if constexpr (sizeof(T) == 1) {
                    value = entry;
                } else if constexpr (sizeof(T) == 2) {
                    value = floatToHalf(static_cast<float>(entry) * kSixteenBitScale);
                } else {
                    value = floatToHalf(entry);
                }
            }
            out[3 * j + c] = value;
        }
    }
}

/// Uploads texels 0 .. texels − 1 of profile texture row `textureRow`.
template <typename T>
bool uploadRow(QFRenderContext& context, std::int32_t textureRow, std::int32_t lit, std::int32_t texels)
{
    using Texel = std::conditional_t<sizeof(T) == 1, std::uint8_t, std::uint16_t>;
    // Three tightly packed channels per texel: 2048 texels take 6144 bytes as 8-bit values and
    // 12288 as half floats.
    const std::size_t bytes = static_cast<std::size_t>(texels) * 3 * sizeof(Texel);
    // The context's scratch when the frame has one, else a buffer of our own.
    std::vector<Texel> own;
    Texel* data = static_cast<Texel*>(context.gpuScratch);
    const std::size_t scratchBytes = oglIsEnabled(kOglHalfFloat) ? 0x6000 : 0x3000;
    // The scratch is used only if the whole row fits. `own` is declared outside this block so that
    // its storage lives until GL has read it.
    if (data == nullptr || bytes > scratchBytes) {
        own.resize(static_cast<std::size_t>(texels) * 3);
        data = own.data();
    }
    fillRow<T>(context, lit, texels, data);
    // GL unpacks rows on four-byte boundaries by default, which rows of three-byte texels need not
    // meet. A row length of 0 makes GL take the row's width from the upload call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Replaces a single row of whatever texture is bound, so uploadProfileTexture must bind the
    // profile texture first.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, textureRow, texels, 1, GL_RGB,
                    sizeof(T) == 1 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT, data);
    if (!oglCheck("uploading a profile row")) {
        return false;
    }
    uploads().fetch_add(1, std::memory_order_relaxed);
    return true;
}

/// A fan of `segments` triangles around (x, y) whose rim vertex i sits at
/// rim(θ), θ = i × 2π / segments, all rim vertices at texture (s, t).
template <typename Rim, typename Colour>
void drawFan(float x, float y, float s, float t, int segments, Rim rim, Colour colour)
{
    glBegin(GL_TRIANGLE_FAN);
    // An angle of -1 tells the colour callback that this is the centre; rim angles are never
    // negative. Colour and texture coordinate are set before each vertex because glVertex2f
    // captures their current values.
    colour(-1.0f);
    glTexCoord2f(0.0f, t);
    glVertex2f(x, y);
    // The bound is inclusive: the last vertex repeats the first one's angle, a full turn later,
    // and closes the fan.
    for (int i = 0; i <= segments; ++i) {
        const float theta = static_cast<float>(i) * kTwoPi / static_cast<float>(segments);
        float vx = 0.0f;
        float vy = 0.0f;
        rim(theta, vx, vy);
        colour(theta);
        glTexCoord2f(s, t);
        glVertex2f(vx, vy);
    }
    glEnd();
}

/// The rim of an ellipse about (x, y) for drawFan: its major axis the
/// profile's length, turned by `angle` degrees, twice as wide when `wide`.
auto ellipseRim(float x, float y, std::int32_t length, float aspect, float angle, bool wide) noexcept
{
    const float a = angle / kDegreesPerRadian;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    const float major = static_cast<float>(length) * 0.5f;
    const float minor = major * limitAspect(aspect);
    const float w = wide ? 2.0f : 1.0f;
    // Captures by value, since the lambda outlives these locals. The widening comes after the
    // rotation, so it stretches the shape along the output's horizontal and not along its own
    // major axis.
    return [=](float theta, float& vx, float& vy) {
        const float along = major * std::cos(theta);
        const float across = minor * std::sin(theta);
        vx = (along * cosA - across * sinA) * w + x;
        vy = across * cosA + along * sinA + y;
    };
}

/// What every GPU draw does first: bring the GL frame up to date and put
/// the profile row in place.
struct PreparedRow {
    bool ok = false;
    float s = 0.0f;
    float t = 0.0f;
    std::int32_t length = 0;
};

// The upload runs only once the frame is ready. Callers may use s, t and length only when `ok` is
// true.
PreparedRow prepareDraw(QFRenderContext& context, QFGpuProfileRow row)
{
    PreparedRow prepared;
    prepared.ok = oglBeforeGpuDraw() && uploadProfileTexture(context, row, prepared.s, prepared.t, prepared.length);
    return prepared;
}

/// One vertex of the caustic mesh.
struct MeshVertex {
    float x;
    float y;
    float s;
    float shade;
};

/// The offsets from `first` in steps of `step` until one reaches `end`, so
/// that the mesh covers every pixel centre of the range.
std::vector<int> meshOffsets(int first, int end, int step)
{
    std::vector<int> offsets;
    for (int offset = first; offset < end + step; offset += step) {
        offsets.push_back(offset);
    }
    return offsets;
}

} // namespace

QFGpuProfileRow findGpuProfileRow(const QFElementRecord& element, std::int16_t keyCount, QFRenderContext& context,
                                  bool large)
{
    if (large) {
        selectLargeProfileCache();
    } else {
        selectSmallProfileCache();
    }
    OGLElementCacheKey key;
    makeElementCacheKey(key, element, context);
    // The count is set after the key is built and before the lookup, so it takes part in both the
    // search and the stored key.
    key.count = keyCount;
    if (findElementCacheSlot(key)) {
        const std::int32_t slot = elementCacheFoundSlot();
        touchElementCacheSlot(slot);
        // While the software fallback is on, a found slot is still reported as a miss, so
        // uploadProfileTexture measures and uploads the profile again into the same slot.
        return {large, !oglIsEnabled(kOglSoftwareFallback), slot};
    }
    const std::int32_t slot = allocElementCacheSlot();
    touchElementCacheSlot(slot);
    // The key is stored before the row has any texels. The returned row must therefore be uploaded
    // before the same key is looked up again, because a hit skips the upload and trusts the slot's
    // stored length.
    storeElementCacheKey(slot, key);
    return {large, false, slot};
}

bool uploadProfileTexture(QFRenderContext& context, QFGpuProfileRow row, float& s, float& t, std::int32_t& length)
{
    // Drops earlier GL errors so that the checks below report only what happens here.
    oglClearError();
    if (!oglIsCurrent()) {
        oglNoteFailure("no current GL context to draw into");
        return false;
    }
    // With the GPU off this succeeds without touching s, t or length, which keep the caller's
    // values.
    if (!oglIsEnabled(kOglGpu)) {
        return true;
    }
    // Selects the cache again, since another lookup may have switched it after the row was found;
    // the width, slot count and stored lengths below are read from the selected one.
    if (row.large) {
        selectLargeProfileCache();
    } else {
        selectSmallProfileCache();
    }
    const std::int32_t rowWidth = elementCacheRowWidth();
    const std::int32_t rows = row.large ? kOglLargeProfileRows : kOglSmallProfileRows;
    // A slot outside the cache means an unkeyed row. It uses the texture's last row, ignores `hit`
    // and is uploaded on every draw.
    const bool keyed = row.slot >= 0 && row.slot < elementCacheSlotCount();
    const std::int32_t textureRow = keyed ? row.slot : rows - 1;
    const bool cached = keyed && row.hit;
    const std::int32_t widthLimit = std::min(context.gpuProfileWidth > 0 ? context.gpuProfileWidth : rowWidth, rowWidth);
    if (cached) {
        length = elementCacheRow(row.slot);
    } else {
        const std::int32_t lit = visitDepth(context, std::int32_t{2}, [&](auto channel) {
            return lastLitEntry<decltype(channel)>(context);
        });
        // Leaves a margin past the last lit entry and stays below the row width, so s is less than
        // 1. A last lit entry of 396 gives 400; a dark profile gives 6 if the width allows.
        length = std::min(widthLimit - 1, lit + 4);
        if (keyed) {
            setElementCacheRow(row.slot, length);
        }
    }
    s = static_cast<float>(length) / static_cast<float>(rowWidth);
    // Aims at the middle of the texture row, so linear filtering takes nothing from its
    // neighbours: row 63 of 64 gives 127/128.
    t = static_cast<float>(2 * textureRow + 1) / static_cast<float>(2 * rows);
    glBindTexture(GL_TEXTURE_2D, oglFrameTexture(row.large ? kOglLargeProfileTexture : kOglSmallProfileTexture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!oglCheck("binding a profile texture")) {
        return false;
    }
    // A hit still needs the binding and filters above, because the draw that follows samples the
    // bound texture.
    if (cached) {
        return true;
    }
    std::int32_t texels = std::min(context.profileLength / 2, widthLimit);
    // Filtering at s blends texels length - 1 and length, so texel `length` must be filled too.
    // Zeros for a further quarter of the length then overwrite older contents: length 400 with
    // ample room gives 401 profile texels and 501 in all.
    const std::int32_t lit = std::min(texels, length + 1);
    texels = std::min(texels, lit + length / 4);
    if (texels <= 0) {
        return true;
    }
    return visitDepth(context, false, [&](auto channel) {
        return uploadRow<decltype(channel)>(context, textureRow, lit, texels);
    });
}

std::uint64_t profileUploadCount() noexcept
{
    return uploads().load(std::memory_order_relaxed);
}

bool drawDiscOnGpu(float x, float y, float radius, bool wide, QFRenderContext& context, QFGpuProfileRow row)
{
    if (!allFinite(x, y, radius)) {
        return true;
    }
    const PreparedRow prepared = prepareDraw(context, row);
    if (!prepared.ok) {
        return false;
    }
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    if (!oglCheck("setting the disc colour")) {
        return false;
    }
    // The row holds two texels per pixel, so length 400 makes a radius of 200 pixels. That equals
    // four profile entries per pixel, as in the CPU sweep. `radius` itself is only tested for
    // being finite.
    const float r = static_cast<float>(prepared.length) * 0.5f;
    const float across = wide ? 2.0f * r : r;
    drawFan(x, y, prepared.s, prepared.t, wide ? 48 : 40,
            [&](float theta, float& vx, float& vy) {
                vx = x + std::cos(theta) * across;
                vy = y - std::sin(theta) * r;
            },
            [](float) {});
    return oglCheck("drawing a disc");
}

bool drawRotatedEllipseOnGpu(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                             bool wide, QFGpuProfileRow row)
{
    if (!allFinite(x, y, radius, aspect, angle)) {
        return true;
    }
    const PreparedRow prepared = prepareDraw(context, row);
    if (!prepared.ok) {
        return false;
    }
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    if (!oglCheck("setting the ellipse colour")) {
        return false;
    }
    drawFan(x, y, prepared.s, prepared.t, 40, ellipseRim(x, y, prepared.length, aspect, angle, wide),
            [](float) {});
    return oglCheck("drawing an ellipse");
}

bool drawEllipseElementOnGpu(QFRenderContext& context, const QFElementRecord&, float x, float y, float radius,
                             float aspect, float angle, float taper, float offset, bool wide, QFGpuProfileRow row)
{
    if (!allFinite(x, y, radius, aspect, angle, taper, offset)) {
        return true;
    }
    // An offset of 1 would divide by zero in `level`.
    if (offset == 1.0f) {
        offset = 0.0f;
    }
    const PreparedRow prepared = prepareDraw(context, row);
    if (!prepared.ok) {
        return false;
    }
    // The vertex colours scale the profile: the taper across the minor axis.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!oglCheck("modulating the profile")) {
        return false;
    }
    const float strength = std::fabs(taper);
    // With offset 0 and taper 0.5, q = 0 gives full brightness, 0.5 gives 0.75 and 1 gives 0.5.
    // The clamp keeps q below a positive offset, under 1, at full brightness.
    const auto level = [&](float q) {
        return std::clamp(1.0f - (q - offset) / (1.0f - offset) * strength, 0.0f, 1.0f);
    };
    drawFan(x, y, prepared.s, prepared.t, 60, ellipseRim(x, y, prepared.length, aspect, angle, wide),
            [&](float theta) {
                // The centre lies halfway across the minor axis, hence 0.5. On the rim the sine
                // gives q from 0 to 1 across that axis, and a negative taper swaps the bright and
                // dark sides.
                float grey = level(0.5f);
                if (theta >= 0.0f) {
                    const float q = (std::sin(theta) + 1.0f) * 0.5f;
                    grey = level(taper < 0.0f ? 1.0f - q : q);
                }
                glColor4f(grey, grey, grey, 0.0f);
            });
    const bool drawn = oglCheck("drawing a tapered ellipse");
    // Restored even when drawing failed, because the disc and plain ellipse draws do not set the
    // environment themselves. The check stands before `drawn` so that it runs either way.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return oglCheck("restoring the texture environment") && drawn;
}

bool drawCausticOnGpu(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                      float shading, float stretch, bool wide, QFGpuProfileRow row)
{
    if (!allFinite(x, y, radius, bend, lift, angle, shading, stretch)) {
        return true;
    }
    // The minimum keeps the divisions by `size` below well away from zero.
    const float size = std::max(radius, 4.0f);
    shading = std::min(shading, 1.0f);
    const int centreX = truncToInt(x);
    const int centreY = truncToInt(y);
    // Held in 64 bits so that doubling it for a wide caustic cannot overflow.
    const std::int64_t reach = truncClamped<std::int32_t>(1.5f * size);
    const QFPixelSpan columns = clippedOffsetSpan(centreX, wide ? 2 * reach : reach, context.clipLeft, context.clipRight);
    const QFPixelSpan rows = clippedOffsetSpan(centreY, reach, context.clipTop, context.clipBottom);
    // Leaves before any allocation or GL work; the mesh code below relies on both ranges having
    // pixels.
    if (columns.size() == 0 || rows.size() == 0) {
        return true;
    }
    QFHookArray<float> curveFloats(3 * kCausticCurveCount);
    QFHookArray<std::uint8_t> curveWeights(kCausticCurveCount);
    if (!curveFloats || !curveWeights) {
        return false;
    }
    // The three float curves lie one after another in a single block. Both arrays must outlive the
    // mesh loop, which samples them for each vertex.
    const QFCausticCurves curves{curveFloats.get(), curveFloats.get() + kCausticCurveCount,
                                 curveFloats.get() + 2 * kCausticCurveCount, curveWeights.get()};
    fillCausticCurves(curves, bend, lift, shading, stretch);

    const PreparedRow prepared = prepareDraw(context, row);
    if (!prepared.ok) {
        return false;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!oglCheck("modulating the profile")) {
        return false;
    }
    const float g = -angle / kDegreesPerRadian;
    const float sinG = std::sin(g);
    const float cosG = std::cos(g);
    const float columnScale = wide ? 0.5f : 1.0f;
    // Turns a pixel's offset into the caustic's own axes in units of `size`, halving the
    // horizontal offset first when wide. With size 100, angle 0 and wide, an offset of (100, 50)
    // gives u = v = 0.5.
    const auto vertexAt = [&](int column, int rowPixel) {
        const float dx = static_cast<float>(column) - x;
        const float dy = static_cast<float>(rowPixel) - y;
        const float u = cosG * dx / size * columnScale + sinG * dy / size;
        const float v = cosG * dy / size - sinG * dx / size * columnScale;
        const QFCausticSample sample = causticSample(curves, u, v);
        // The index is halved because texel j holds entry 2j; the cap of 512 puts the largest s at
        // 0.125.
        const float s = static_cast<float>(std::min(sample.index, 512)) * 0.5f / 2048.0f;
        // The profile already carries the light's colour: only the shading.
        return MeshVertex{static_cast<float>(column), static_cast<float>(rowPixel), s,
                          static_cast<float>(sample.weight) / 255.0f};
    };
    // About 36 × 36 cells at most, covering every pixel of the ranges.
    const int step = columns.size() > 35 ? columns.size() / 36 : 1;
    // One step, derived from the columns, serves both directions. For 360 columns it is 10, giving
    // 37 offsets and 36 cells.
    const std::vector<int> columnOffsets = meshOffsets(columns.begin, columns.end, step);
    const std::vector<int> rowOffsets = meshOffsets(rows.begin, rows.end, step);
    std::vector<MeshVertex> upper;
    std::vector<MeshVertex> lower;
    upper.reserve(columnOffsets.size());
    lower.reserve(columnOffsets.size());
    // Inside this function the name hides the template fillRow, which fills texels rather than
    // vertices.
    const auto fillRow = [&](std::vector<MeshVertex>& mesh, int rowPixel) {
        mesh.clear();
        for (const int column : columnOffsets) {
            mesh.push_back(vertexAt(column, rowPixel));
        }
    };
    const auto emit = [&](const MeshVertex& v) {
        glColor4f(v.shade, v.shade, v.shade, 0.0f);
        glTexCoord2f(v.s, prepared.t);
        glVertex2f(v.x, v.y);
    };
    fillRow(upper, rowOffsets.front());
    glBegin(GL_QUADS);
    for (std::size_t r = 1; r < rowOffsets.size(); ++r) {
        fillRow(lower, rowOffsets[r]);
        for (std::size_t c = 0; c + 1 < upper.size(); ++c) {
            // The corners go round the cell's edge; any order that crossed over would fold the
            // quad.
            emit(upper[c]);
            emit(upper[c + 1]);
            emit(lower[c + 1]);
            emit(lower[c]);
        }
        // The lower line becomes the next strip's upper one, so each grid vertex is sampled only
        // once.
        std::swap(upper, lower);
    }
    glEnd();
    const bool drawn = oglCheck("drawing a caustic");
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return oglCheck("restoring the texture environment") && drawn;
}
