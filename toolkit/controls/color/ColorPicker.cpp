/*
 * Builds the editor panel under a colour row and keeps three views of one colour together: a
 * wheel, three numeric channel rows and a reset button. The constructor creates the children once,
 * with provisional channels; setParam then binds a colour parameter, replaces the channels with
 * ones keyed after it and hands them to both wheel and rows. The wheel does the conversion between
 * colour and channels, while the picker itself listens for changes just to enable or disable the
 * button.
 */
#include "toolkit/controls/color/ColorPicker.h"

#include "core/Action.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/color/ColorWheel.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/params/ColorParam.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/ParamChangedNotification.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kChannelNames[3] = {"R", "G", "B"};
constexpr const char* kChannelKeys[3] = {"u.clr.rgb.red", "u.clr.rgb.green", "u.clr.rgb.blue"};
constexpr std::uint32_t kPanelFill = 0xFF333436u;
constexpr std::uint32_t kPanelOutline = 0xFF1E1E1Eu;
constexpr int kPanelOutlineAlpha = 250;
constexpr double kPanelRadius = 4.0;
constexpr Rect kWheelFrame{10, 10, 110, 110};
/// The rows' group and the button start this far left of the right edge
/// and end this far left of it.
constexpr int kColumnLeft = 80;
constexpr int kColumnRight = 20;
constexpr int kGroupTop = 16;

using Channel = VY::NumericParamImpl<std::int16_t>;

// Returns an owning raw pointer, which the caller must put into a SharedRef at once, as
// makeChannels does. Until then the unique_ptr frees the channel if a setter throws.
Channel* makeChannel(const char* name, const std::string& key)
{
    auto channel = std::make_unique<Channel>(name, key);
    channel->setLimits(0, 255);
    channel->setSteps(1, 10);
    return channel.release();
}

// Goes through the global rasterizer: the path is set, rasterized against the buffer's size and
// then filled. A stroke of 0 gives the solid panel, 1 its outline; without contours there is
// nothing to fill.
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

ColorPicker::ColorPicker(const Rect& frame) : ParamExtendedEditor(frame)
{
    const int width = frame.width();
    const int height = frame.height();
    auto wheel = std::make_unique<VY::ColorWheel>(kWheelFrame);
    wheel_ = wheel.get();
    addChild(wheel.release(), false);
    auto group = std::make_unique<VY::ParamGroup>(
        Rect{width - kColumnLeft, kGroupTop, width - kColumnRight, height});
    group_ = group.get();
    addChild(group.release(), false);

    // Needs wheel_, because makeChannels stores the channels in the wheel too; the rows below take
    // them from channels_.
    makeChannels(std::string());
    wheel_->syncFromParameters();

    const SharedRef<VY::ParamCell> cell(new VY::NumericParamCell());
    for (int i = 0; i < 3; ++i) {
        // rowRef holds the new row and the group receives it through addRow; rows_ keeps a plain
        // pointer so that setParam can swap the row's parameter later.
        auto* const row = new ColorParamRow(cell);
        rows_[i] = row;
        const SharedRef<VY::ParamRow> rowRef(row);
        row->param = channels_[i];
        group_->addRow(rowRef);
    }
    // The group is as high as its rows, so that all three take the pointer
    // (the frame it is made with may be only a few pixels high).
    group_->layoutRows();

    if (VY::RoundedPushButton* const reset = VY::ControlFactory::instance().createSmallRoundedPushButton("Reset", false)) {
        reset_ = reset;
        const int buttonHeight = reset->frame().height();
        const int bottom = kWheelFrame.bottom - 2;
        reset->setFrame(Rect{width - kColumnLeft, bottom - buttonHeight, width - kColumnRight, bottom});
        reset->setEnabled(false);
        reset->addEventAction(VY::kEventClicked, VY::makeAction(this, &ColorPicker::onReset));
        addChild(reset, false);
    }
    NotificationCenter::instance().addListener(this);
}

ColorPicker::~ColorPicker()
{
    NotificationCenter::instance().removeListener(this);
}

const char* ColorPicker::getClassId() const
{
    return kClassId;
}

Channel* ColorPicker::channel(int index) const
{
    // The cast holds because makeChannels is what fills channels_, and it stores Channel objects.
    return static_cast<Channel*>(channels_[index].get());
}

void ColorPicker::makeChannels(const std::string& prefix)
{
    for (int i = 0; i < 3; ++i) {
        channels_[i] = SharedRef<VY::Param>(makeChannel(kChannelNames[i], prefix + kChannelKeys[i]));
    }
    // Replacing channels_ dropped the picker's references to the old channels, so the wheel must
    // get the new ones before it next touches a channel.
    wheel_->red = channel(0);
    wheel_->green = channel(1);
    wheel_->blue = channel(2);
}

void ColorPicker::setParam(VY::Param* param)
{
    ParamExtendedEditor::setParam(param);
    auto* const colour = dynamic_cast<VY::ColorParam*>(param);
    if (colour == nullptr || wheel_ == nullptr) {
        colorParam_ = nullptr;
        if (wheel_ != nullptr) {
            wheel_->colorParam = nullptr;
        }
        return;
    }
    colorParam_ = colour;
    wheel_->colorParam = colour;
    wheel_->syncFromParameters();
    makeChannels(std::string(colour->id()) + ".");
    // The new channels have not been given the colour yet; this second pass writes its bytes into
    // them, before the rows start to show them.
    wheel_->syncFromParameters();
    for (int i = 0; i < 3; ++i) {
        rows_[i]->param = channels_[i];
    }
    if (reset_ != nullptr) {
        reset_->setEnabled(!colour->isDefault());
    }
}

void ColorPicker::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    Rect b = map.toBuffer(local);
    b.bottom -= 1;
    roundedPanel(*buffer, b, 0.0, kPanelFill, 255, &map.clip);
    roundedPanel(*buffer, b, 1.0, kPanelOutline, kPanelOutlineAlpha, &map.clip);
}

void ColorPicker::onNotification(VY::Notification& notification)
{
    notification.accept(*this);
}

void ColorPicker::visit(VY::ParamChangedNotification& notification)
{
    onParamChanged(notification);
}

void ColorPicker::onParamChanged(VY::ParamChangedNotification& notification)
{
    const VY::Param* const changed = notification.param();
    // Changes of other parameters, the channels included, stop here; a channel edit reaches the
    // button once the wheel has written it into the colour.
    if (colorParam_ == nullptr || changed == nullptr || reset_ == nullptr ||
        std::strcmp(changed->id(), colorParam_->id()) != 0) {
        return;
    }
    reset_->setEnabled(!colorParam_->isDefault());
}

void ColorPicker::onReset(VY::ControlEventInfo*)
{
    // The button and the wheel are not touched here; they follow from the colour's change
    // notification.
    if (colorParam_ != nullptr && !colorParam_->isDefault()) {
        colorParam_->resetToDefault();
    }
}
