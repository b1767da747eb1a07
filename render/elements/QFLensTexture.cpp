#include "render/elements/QFLensTexture.h"

#include "flare/QFElementRecord.h"
#include "render/base/QFApproxLength.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/radial/QFProfiles.h"
#include "render/radial/QFRadialDraw.h"
#include "render/radial/QFSweep.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

/// A texel times the noise amount, limited to 0..white (NaN to 0, as the
/// integer depths' conversion gives).
template <typename T>
T lensSource(T texel, float amount) noexcept
{
    if constexpr (std::is_same_v<T, float>) {
        const float value = texel * amount;
        return value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    } else {
        constexpr int kWhite = QFPixelTraits<T>::kWhite;
        return static_cast<T>(std::clamp(truncToInt(static_cast<float>(texel) * amount), 0, kWhite));
    }
}

/// The screen blend of the depth with the mask as coverage: at 8 and 16
/// bits the source is scaled by mask / white and truncated, then screened;
/// in float 1 − (1 − min(mask × source, 1)) × (1 − min(output, 1)).
template <typename T>
T lensScreen(T output, T source, T mask, const std::uint8_t* table) noexcept
{
    if constexpr (std::is_same_v<T, float>) {
        return 1.0f - (1.0f - std::min(mask * source, 1.0f)) * (1.0f - std::min(output, 1.0f));
    } else {
        constexpr float kWhite = QFPixelTraits<T>::kWhite;
        const float coverage = static_cast<float>(mask) / kWhite;
        const T scaled = static_cast<T>(coverage * static_cast<float>(source));
        return QFPixelTraits<T>::screen(output, scaled, table);
    }
}

template <typename T>
bool drawLensTextureAt(float x, float y, float radius, const QFRenderContext& context, float amount) noexcept
{
    QFSweepTarget<T> target;
    if (!sweepTarget(context, target)) {
        return false;
    }
    QFTextureSampler<T> texture;
    if (!textureSampler(context, texture) || !allFinite(x, y, radius)) {
        return true;
    }
    const float reach = radius + 2.0f;
    const QFPixelSpan columns = clippedSpan(x, reach, context.clipLeft, context.clipRight);
    // Rows are measured from the pass's clip rectangle, whichever band
    // draws them.
    const int passTop = passClipTop(context);
    const QFPixelSpan rows = clippedSpan(y, reach, passTop, passClipBottom(context));
    const QFPixelSpan band = bandPart(rows, context);
    if (columns.size() == 0 || band.size() == 0) {
        return true;
    }
    const float columnBase = 4.0f * (x - static_cast<float>(columns.begin));
    const float rowBase = 4.0f * (y - static_cast<float>(rows.begin));
    // The texture tiles the frame from the clip rectangle's corner with the
    // period (size − 1), as the system tiles it.
    const std::int64_t firstColumn = (std::int64_t{columns.begin} - context.clipLeft) % texture.columnPeriod;
    std::int64_t textureRow = (std::int64_t{rows.begin} + band.begin - passTop) % texture.rowPeriod;
    const QFProfileView<T>& profile = target.profile;
    for (int i = band.begin; i < band.end; ++i) {
        const int rowDistance = truncToInt(rowBase - 4.0f * static_cast<float>(i));
        const T* const texels = reinterpret_cast<const T*>(texture.pixels + textureRow * texture.rowBytes);
        std::int64_t textureColumn = firstColumn;
        T* pixel = target.output.colourAt(columns.begin, rows.begin + i);
        for (int k = 0; k < columns.size(); ++k, pixel = nextPixel(pixel, target.output.bytesPerPixel)) {
            const int columnDistance = truncToInt(columnBase - 4.0f * static_cast<float>(k));
            const std::size_t index = static_cast<std::size_t>(approxLength(columnDistance, rowDistance));
            const T mask = profile.at(profile.red, index);
            const T source = lensSource(texels[textureColumn], amount);
            for (int c = 0; c < 3; ++c) {
                pixel[c] = lensScreen(pixel[c], source, mask, target.table);
            }
            if (++textureColumn == texture.columnPeriod) {
                textureColumn = 0;
            }
        }
        if (++textureRow == texture.rowPeriod) {
            textureRow = 0;
        }
    }
    return true;
}

} // namespace

bool drawLensTexture(float x, float y, float radius, QFRenderContext& context, const QFElementRecord* texture)
{
    if (texture == nullptr) {
        return true;
    }
    const float amount = texture->noiseAmount;
    return visitDepth(context, false, [&](auto channel) {
        return drawLensTextureAt<decltype(channel)>(x, y, radius, context, amount);
    });
}

void writeLensTextureBlock(QFElementRecord& element) noexcept
{
    // Lens textures are ids 4..15. Each field is written only when it
    // changes: the bands of a pass draw the element side by side once the
    // pass has written it.
    const std::int32_t id = element.count + 4;
    const float scale = std::max(0.1f, 2.0f - element.ext[0] / 5.0f);
    const auto store = [](auto& field, auto value) {
        if (std::memcmp(&field, &value, sizeof value) != 0) {
            field = value;
        }
    };
    store(element.textureId, id);
    store(element.textureScale, scale);
    store(element.noiseAmount, element.brightness);
    store(element.noisePosition, 0.0f);
}

bool renderLensTexture(QFElementRecord& element, QFRenderContext& context)
{
    // The texture block is rewritten on every render and stays in the
    // record.
    writeLensTextureBlock(element);

    QFElementTexture texture(element, context);
    const QFCentre centre = axisPosition(context, element.position);
    if (!texture.present()) {
        return true;
    }
    const float w = static_cast<float>(context.width);
    const float s = context.scale * element.scale;
    const float b = context.brightness;
    float radius = w * 0.5f * s * b;
    if (b > 1.0f) {
        radius *= b;
    }
    if (!allFinite(centre.x, centre.y, radius)) {
        return true;
    }
    const QFProfileColour mask{truncToInt(context.colorR * context.colorR * 255.0f),
                               truncToInt(context.colorG * context.colorG * 255.0f),
                               truncToInt(context.colorB * context.colorB * 255.0f)};
    buildGlowProfile(radius, mask, QFProfileMode::replace, context);
    // An exponent of 0 turns every lit entry full white at 8 bits; the other
    // depths take 1 / 25 instead.
    int exponent = truncClamped<std::int16_t>(element.softness);
    if (context.bitDepth != 8 && exponent <= 0) {
        exponent = 1;
    }
    applyProfileGamma(exponent, 25, context);
    const int blur = truncToInt(w * 0.025f);
    blurProfile(blur, radius * 1.3f, context);
    blurProfile(blur, radius * 1.3f, context);

    if (element.check2 != 0) {
        return drawDiscGL(centre.x, centre.y, radius, context, kUnkeyedProfileRow);
    }
    return drawLensTexture(centre.x, centre.y, radius, context, &element);
}
