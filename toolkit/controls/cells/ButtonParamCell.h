#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/controls/groups/ParamEventInfo.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/text/TextRenderer.h"

#include <memory>
#include <string>

namespace VY {

/// A push button in a parameter row (the reset button, "Choose..."): a dark
/// rounded face with a title or an image; a press runs its action with the
/// row's parameter. The face (normal above, pressed below) is rendered once
/// per cell size.
class ButtonParamCell : public ParamCell {
public:
    using Action = SharedRef<ActionType<ParamEventInfo>>;

    static constexpr std::uint32_t kTitleColour = 0xFF8C8C8Cu;

    /// A text button: the title in a 10-point renderer.
    explicit ButtonParamCell(std::string title);
    /// An image button (the cell owns the image): a 12-point renderer.
    explicit ButtonParamCell(std::unique_ptr<ImageResource> image);
    ~ButtonParamCell() override;

    /// Replaces the click action.
    void setAction(const Action& action);

    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// Runs the action (when there is one) with the row's parameter; the
    /// row's button shows pressed until the release.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;
    bool mouseUp(ParamGroup* group, Param* param, WindowContext* context, const Point& point) override;
    /// The cell's tooltip; false when it is empty.
    bool getTooltip(ParamGroup* group, Param* param, const Point& point, std::string& out) override;

    /// The face image, `width` x 2 `height` (empty before the first draw).
    const ImageBuffer* faceImage() const noexcept { return face_.get(); }
    bool isTextForm() const noexcept { return textForm_; }
    /// Whether the button of `param`'s row shows pressed.
    bool isPressed(const Param* param) const noexcept { return pressed_ && pressedParam_ == param; }

    std::string title;
    std::string tooltip;

private:
    void buildFace(int width, int height);

    TextRenderer renderer_;
    Action action_;
    std::unique_ptr<ImageResource> image_;
    std::unique_ptr<ImageBuffer> face_;
    bool textForm_;
    bool pressed_ = false;
    /// The parameter of the pressed row, compared only: the cell serves many
    /// rows, and only the pressed one shows pressed.
    const Param* pressedParam_ = nullptr;
};

} // namespace VY
