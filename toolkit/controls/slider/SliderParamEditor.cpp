/*
 * Hosts a Slider on a rounded panel and writes the parameter's range below it. setParam hands the
 * same parameter to the base editor and the slider, which then edits it directly; this class only
 * paints the panel and the two labels. Both panel passes and the slider's track go through the
 * global rasterizer.
 */
#include "toolkit/controls/slider/SliderParamEditor.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/slider/Slider.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/params/Param.h"

#include <memory>
#include <string>

namespace VY {
namespace {

constexpr std::uint32_t kPanelFill = 0xFF0F0F0Fu;
constexpr int kPanelFillAlpha = 100;
constexpr std::uint32_t kPanelOutline = 0xFF1E1E1Eu;
constexpr int kPanelOutlineAlpha = 250;
constexpr std::uint32_t kRangeText = 0xFF646464u;
constexpr double kPanelRadius = 4.0;

/// Fills (stroke 0) or outlines a rounded rectangle through the global path.
void roundedPanel(ImageBuffer& buffer, const Rect& r, double stroke, std::uint32_t colour, int alpha,
                  const Rect* clip)
{
    pathRoundedRectSides(r, kPanelRadius, true, true);
    rasterizePath(buffer.width(), buffer.height(), stroke);
    if (globalRasterizer().contourCount() > 0) {
        buffer.fillShape(colour, alpha, false, clip);
    }
}

} // namespace

SliderParamEditor::SliderParamEditor(const Rect& frame) : ParamExtendedEditor(frame), renderer_(12.0f)
{
    renderer_.useDefaultFont();
    // The unique_ptr holds the slider until release hands it to addChild; slider_ remains as a
    // plain pointer to the child.
    auto slider = std::make_unique<Slider>(Rect{14, 10, frame.width() - 14, 22});
    slider_ = slider.get();
    addChild(slider.release(), false);
}

const char* SliderParamEditor::getClassId() const
{
    return kClassId;
}

void SliderParamEditor::setParam(Param* param)
{
    ParamExtendedEditor::setParam(param);
    renderer_.setSize(10.0f);
    renderer_.useDefaultFont();
    slider_->setParameter(param);
    if (param != nullptr) {
        const double position = param->getNormalized();
        // At exactly 0 or 1 the slider's copy is left alone here; its next draw reads the
        // parameter anyway.
        if (position > 0.0 && position < 1.0) {
            slider_->syncFromParameters();
        }
    }
}

void SliderParamEditor::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    Rect b = map.toBuffer(local);
    // The labels below are also placed from this raised bottom edge.
    b.bottom -= 1;
    roundedPanel(*buffer, b, 0.0, kPanelFill, kPanelFillAlpha, &map.clip);
    roundedPanel(*buffer, b, 1.0, kPanelOutline, kPanelOutlineAlpha, &map.clip);
    // Without a parameter the empty panel is still painted, but there is no range to write.
    if (param() == nullptr) {
        return;
    }
    std::string minimum;
    std::string maximum;
    param()->rangeText(minimum, maximum);
    int width = 0;
    int height = 0;
    renderer_.measure(minimum.c_str(), width, height);
    // Centres the text in a 20-pixel band that starts 25 above the bottom: a height of 12 adds 4,
    // so the text starts 21 above it.
    renderer_.draw(*buffer, minimum.c_str(), b.left + 10, b.bottom - 25 + (20 - height) / 2, &kRangeText, &map.clip);
    // Measuring again overwrites width and height, so the minimum must be drawn first; the new
    // width right-aligns the maximum.
    renderer_.measure(maximum.c_str(), width, height);
    renderer_.draw(*buffer, maximum.c_str(), b.right - 10 - width, b.bottom - 25 + (20 - height) / 2, &kRangeText,
                   &map.clip);
}

} // namespace VY
