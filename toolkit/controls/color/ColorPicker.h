#pragma once

#include "core/SharedRef.h"
#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/params/Notification.h"

#include <cstdint>
#include <string>

class ColorParamRow;

namespace VY {
class ColorParam;
class ColorWheel;
class ParamGroup;
class RoundedPushButton;
template <typename T>
class NumericParamImpl;
} // namespace VY

/// The extended editor a colour cell opens under its row: a colour wheel,
/// three rows R, G and B editing the colour's channels as numbers 0..255,
/// and a "Reset" button enabled while the colour differs from its default.
/// Wheel, rows and colour stay in step through parameter-changed
/// notifications.
///
/// Children (local coordinates, W x H the picker's size): the wheel at
/// (10, 10) to (110, 110); the rows' group at (W - 80, 16), as high as its
/// three rows; the button from W - 80 to W - 20 with its bottom 2 pixels
/// above the wheel's.
class ColorPicker : public VY::ParamExtendedEditor, public VY::NotificationVisitor, public VY::NotificationListener {
public:
    static constexpr const char* kClassId = "vy.control.ext.clr";

    /// The children, three channel parameters (keys "u.clr.rgb.red",
    /// "u.clr.rgb.green", "u.clr.rgb.blue", 0..255) handed to the wheel;
    /// registers with the notification centre.
    explicit ColorPicker(const Rect& frame);
    /// Leaves the notification centre and releases the channels.
    ~ColorPicker() override;

    const char* getClassId() const override;
    /// For a colour parameter: the wheel edits it, three new channels keyed
    /// after it (key + ".u.clr.rgb.red", ...) replace the old ones in the
    /// wheel and the rows, and the reset button is enabled unless the colour
    /// is at its default. Any other parameter leaves the picker without one.
    void setParam(VY::Param* param) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    void onNotification(VY::Notification& notification) override;
    using VY::NotificationVisitor::visit;
    void visit(VY::ParamChangedNotification& notification) override;
    /// The colour changed: the reset button follows its default state.
    virtual void onParamChanged(VY::ParamChangedNotification& notification);
    /// The reset button's click: the colour goes back to its default.
    void onReset(VY::ControlEventInfo* info);

    VY::ColorWheel* wheel() const noexcept { return wheel_; }
    VY::ParamGroup* group() const noexcept { return group_; }
    VY::RoundedPushButton* resetButton() const noexcept { return reset_; }
    VY::ColorParam* colorParam() const noexcept { return colorParam_; }
    /// The channels, in the order red, green, blue.
    VY::NumericParamImpl<std::int16_t>* channel(int index) const;
    ColorParamRow* row(int index) const { return rows_[index]; }

private:
    /// New channel parameters under the keys `prefix` + the channel's.
    void makeChannels(const std::string& prefix);

    VY::ColorWheel* wheel_ = nullptr;      ///< child
    VY::ParamGroup* group_ = nullptr;      ///< child
    SharedRef<VY::Param> channels_[3];
    ColorParamRow* rows_[3] = {};          ///< held by the group
    VY::RoundedPushButton* reset_ = nullptr; ///< child
    VY::ColorParam* colorParam_ = nullptr; ///< not owned
};
