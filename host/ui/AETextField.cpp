#include "host/ui/AETextField.h"

#include "host/abstraction/PluginContext_AE.h"
#include "host/params/EffectParams.h"
#include "host/params/LightNameData.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"

#include <memory>

namespace {

constexpr Rect kFieldFrame{0, 0, 100, 18};

/// Every colour of the label is the text colour.
const TextLabelStyle& fieldStyle() noexcept
{
    // A static, because the constructor hands the label its address. It is complete before the
    // field in lightNameField is, so it is also destroyed after it.
    static const TextLabelStyle style = [] {
        TextLabelStyle s;
        for (TextLabelStyle::Pair& pair : s.pairs) {
            pair.text = AETextField::kTextColour;
            pair.background = AETextField::kTextColour;
        }
        return s;
    }();
    return style;
}

} // namespace

AETextField::AETextField(const Rect& frame, std::int32_t paramIndex)
    : CustomPanel(frame, paramIndex), label_(nullptr, Rect{}, nullptr, 0, builtinLabelFont(), &fieldStyle())
{
}

std::string AETextField::currentName() const
{
    const auto* const context = dynamic_cast<const PluginContext_AE*>(pluginContext());
    if (context == nullptr || context->params == nullptr || context->params[kParamLightNaming] == nullptr) {
        return "??";
    }
    const hostapi::ParamDef& def = *context->params[kParamLightNaming];
    if (def.type != hostapi::ParamType::ArbitraryData) {
        return "??";
    }
    return lightNameOf(context->in, def.u.arbitrary.value).value_or("??");
}

void AETextField::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    CustomPanel::draw(localRect, buffer, at);
    Rect bounds;
    getBounds(bounds);
    // The pane's rectangle in the buffer.
    const Rect box{at.x - localRect.left, at.y - localRect.top, at.x - localRect.left + bounds.width(),
                   at.y - localRect.top + bounds.height()};
    // The box is the whole field, the clip only the part asked for. Drawing local (20, 0, 60, 18)
    // at (0, 0) puts box.left at -20 and the clip at 0 to 40, so text keeps its place in partial
    // redraws.
    const Rect clip = intersectRect(Rect{at.x, at.y, at.x + localRect.width(), at.y + localRect.height()},
                                    buffer->bounds());

    const std::string name = currentName();
    // The label's font must be the measuring font before anything is measured.
    globalLabeler().font = builtinLabelFont();
    const int textWidth = globalLabeler().textWidth(name.c_str());
    label_.setTitle(name.c_str());
    // With a field 18 high the label covers rows 0 to 13, and the underline goes on row 13, its
    // last, so the underline has to be drawn after the label.
    label_.setFrame(Rect{box.left + 2, box.top, box.left + textWidth + 3, box.bottom - 4});
    const Rect labelFrame = label_.frame();
    const Rect labelClip = intersectRect(clip, labelFrame);
    if (!labelClip.isEmpty()) {
        // The label draws its local rectangle at the buffer point given.
        const Rect local{labelClip.left - labelFrame.left, labelClip.top - labelFrame.top,
                         labelClip.right - labelFrame.left, labelClip.bottom - labelFrame.top};
        label_.draw(local, buffer, Point{labelClip.left, labelClip.top});
    }

    // A dotted underline: every second pixel from the label's left edge.
    const int row = box.bottom - 5;
    // Counting starts at the label's edge, not at the clip, so the dots fall on the same pixels
    // however the redraw is divided.
    for (int x = box.left + 2; x < box.left + 2 + textWidth; x += 2) {
        if (x >= clip.left && x < clip.right && row >= clip.top && row < clip.bottom) {
            buffer->setPixel(x, row, kTextColour);
        }
    }
}

AETextField* lightNameField(std::int32_t paramIndex)
{
    if (paramIndex != kParamLightNaming) {
        return nullptr;
    }
    // The frame is a starting value: handleLightNameUIEvent replaces it with the event's area
    // before each redraw.
    static const std::unique_ptr<AETextField> field = std::make_unique<AETextField>(kFieldFrame, kParamLightNaming);
    return field.get();
}
