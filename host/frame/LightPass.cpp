#include "host/frame/LightPass.h"

#include "host/state/EffectGlobals.h"
#include "render/base/QFRenderContext.h"

namespace {

void setEdgeReaction(QFRenderContext& context, const RenderSettings& settings) noexcept
{
    context.edgeWidth = static_cast<float>(settings.edgeWidth / 200.0);
    context.edgeFeather = static_cast<float>(settings.edgeFeather / 100.0);
    context.edgeReact = static_cast<float>(settings.edgeReact);
    context.edgeVisualize = settings.edgeVisualization;
}

} // namespace

hostapi::Error renderLight(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings,
                           [[maybe_unused]] std::int32_t lightIndex, [[maybe_unused]] std::int32_t lightCount) noexcept
{
    try {
        if (settings.scale == 0.0) {
            return hostapi::kErrNone;
        }
        // The looping behaviours scale the brightness per light and frame,
        // and a host shutter angle asks for the motion-blurred pass; both
        // arrive with the behaviours (they need the light's index and the
        // light count). Until then every light draws directly.
        setEdgeReaction(context, settings);
        QFRenderer& renderer = effectGlobals().effectRenderer;
        if (!(context.brightness > 0.0f) || renderer.flare == nullptr) {
            return hostapi::kErrNone;
        }
        return renderWithRetry(*renderer.flare, context, target.in, [&target] { restoreOutputFromInput(target); });
    } catch (...) {
        return hostapi::kErrInternalDamage;
    }
}
