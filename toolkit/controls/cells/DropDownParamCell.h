#pragma once

#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/params/ParamVisitor.h"
#include "toolkit/text/TextRenderer.h"

#include <string>
#include <vector>

namespace VY {

class MenuItem;

/// A drop-down in a parameter row: shows the option whose index is the
/// parameter's value ("n/a" for a value outside the options) and, on a
/// press, a menu of the options with the current one ticked. Choosing an
/// option writes its index into the row's parameter, bracketed by the
/// group delegate's onEditBegan and onEditEnded; closing the menu without a
/// choice sends neither.
///
/// The menu is shown through the root pane's menu callback, which returns
/// after the menu has closed and the chosen item's action has run.
class DropDownParamCell : public ParamCell, public ParamVisitor {
public:
    /// The text shown for a value outside the options.
    static constexpr const char* kNoOption = "n/a";

    /// An 11-point renderer, no options.
    DropDownParamCell();

    /// True.
    bool isEditable() const override;
    void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
              ImageBuffer& buffer, const Rect* clip) override;
    /// Shows the options' menu at the pointer and writes the choice.
    bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                   int clickCount) override;
    /// Shows the pointer when it is hidden.
    bool mouseUp(ParamGroup* group, Param* param, WindowContext* context, const Point& point) override;

    /// The action of every option's item: its tag (the option's index) goes
    /// into the parameter of the press whose menu is open.
    void onItemChosen(MenuItem* item);

    using ParamVisitor::visit;
    /// out = std::string: the option at the value (bool 0 or 1, float and
    /// double rounded down), or "n/a".
    void visit(NumericParamImpl<bool>& param, void* out) override;
    void visit(NumericParamImpl<double>& param, void* out) override;
    void visit(NumericParamImpl<float>& param, void* out) override;
    void visit(NumericParamImpl<std::int32_t>& param, void* out) override;
    void visit(NumericParamImpl<std::int16_t>& param, void* out) override;

    /// The text the cell shows for a parameter; also sets selectedIndex.
    std::string valueText(Param* param);
    /// The option of the parameter last shown or pressed, -1 for none.
    int selectedIndex() const noexcept { return selectedIndex_; }

    /// The option texts: option i names the value i. Owners fill them.
    std::vector<std::string> options;

private:
    /// out = the option at `value` when there is one.
    void answer(double value, void* out);

    TextRenderer renderer_;
    int selectedIndex_ = -1;
    /// The press whose menu is open: its group and parameter.
    PaneRef<ParamGroup> menuGroup_;
    Param* menuParam_ = nullptr;
};

} // namespace VY
