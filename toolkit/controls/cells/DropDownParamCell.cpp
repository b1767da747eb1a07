/*
 * Shows a parameter's value as the text of the option at that index, and writes a new index back
 * from a pop-up menu. Drawing and pressing both go through valueText, where the parameter calls
 * the visit overload for its own type; each overload widens the value to double for answer, which
 * picks the text and records selectedIndex_. A press ticks that index in a fresh menu, stores its
 * group and parameter in menuGroup_ and menuParam_, and calls the root pane's menu callback.
 * onItemChosen reads both while that callback runs, and they are cleared once it returns.
 */
#include "toolkit/controls/cells/DropDownParamCell.h"

#include "core/Action.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"
#include "toolkit/panes/TopControlPane.h"

#include <cmath>

namespace VY {
namespace {

constexpr std::uint32_t kFaceTop = 0xFF474747u;
constexpr std::uint32_t kFaceBottom = 0xFF2A2A2Au;
constexpr std::uint32_t kOutline = 0xFF141414u;
constexpr std::uint32_t kEntryText = 0xFF000000u;
constexpr std::uint32_t kValueText = 0xFF8C8C8Cu;
constexpr double kArrowRadius = 1.0;

} // namespace

DropDownParamCell::DropDownParamCell() : renderer_(11.0f)
{
    renderer_.useDefaultFont();
}

bool DropDownParamCell::isEditable() const
{
    return true;
}

void DropDownParamCell::answer(double value, void* out)
{
    // The index is compared in full: a value beyond the options never wraps
    // onto one of them.
    const double index = std::floor(value);
    // With three options, 2.9 floors to 2 and is taken, 3.0 is refused, and -0.5 floors to -1
    // instead of reaching option 0. NaN fails both tests. A refused value leaves selectedIndex_
    // alone, so the caller has to clear it first.
    if (index >= 0.0 && index < static_cast<double>(options.size())) {
        selectedIndex_ = static_cast<int>(index);
        *static_cast<std::string*>(out) = options[static_cast<std::size_t>(index)];
    } else {
        *static_cast<std::string*>(out) = kNoOption;
    }
}

void DropDownParamCell::visit(NumericParamImpl<bool>& param, void* out)
{
    answer(param.value() ? 1.0 : 0.0, out);
}

void DropDownParamCell::visit(NumericParamImpl<double>& param, void* out)
{
    answer(param.value(), out);
}

void DropDownParamCell::visit(NumericParamImpl<float>& param, void* out)
{
    answer(static_cast<double>(param.value()), out);
}

void DropDownParamCell::visit(NumericParamImpl<std::int32_t>& param, void* out)
{
    answer(param.value(), out);
}

void DropDownParamCell::visit(NumericParamImpl<std::int16_t>& param, void* out)
{
    answer(param.value(), out);
}

std::string DropDownParamCell::valueText(Param* param)
{
    // Cleared before the visit because answer sets the index on a hit only; otherwise a miss would
    // keep the index of the row looked at before.
    selectedIndex_ = -1;
    std::string text = kNoOption;
    if (param != nullptr) {
        param->accept(*this, &text);
    }
    return text;
}

void DropDownParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t state, const Rect& r,
                             ImageBuffer& buffer, const Rect* clip)
{
    buffer.fillGradientV(r, Gradient{kFaceTop, kFaceBottom, true, false}, clip);
    buffer.frameRect(r, kOutline, 1, 256, clip);
    const PathPoint arrow[3] = {PathPoint{r.right - 12.0, r.top + 4.0}, PathPoint{r.right - 8.0, r.top + 8.0},
                                PathPoint{r.right - 4.0, r.top + 4.0}};
    // The outline reaches fillShape through the shared rasterizer, not through arguments, so no
    // other path may be built between these calls.
    pathRoundedTriangle(arrow, kArrowRadius);
    rasterizePath(buffer.width(), buffer.height(), 0.0);
    if (globalRasterizer().contourCount() > 0) {
        buffer.fillShape(kOutline, 256, false, clip);
    }
    const std::string text = valueText(param);
    int width = 0;
    int height = 0;
    renderer_.measure(text.c_str(), width, height);
    const std::uint32_t colour = (state & kStateTextEntry) != 0 ? kEntryText : kValueText;
    renderer_.draw(buffer, text.c_str(), r.left + 6, r.top + (r.bottom - r.top - height) / 2, &colour, clip);
}

bool DropDownParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int)
{
    // The tick is the pressed row's option (the cell serves many rows).
    valueText(param);
    const SharedRef<Menu> menu(new Menu());
    const MenuItemWithAction::ItemAction chosen = makeAction(this, &DropDownParamCell::onItemChosen);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* const item = new MenuItemWithAction(options[i]);
        const SharedRef<MenuItem> ref(item);
        item->tag = static_cast<std::int64_t>(i);
        // No option matches an index of -1, so a value outside the options opens a menu without a
        // tick.
        if (static_cast<int>(i) == selectedIndex_) {
            item->flags |= MenuItem::kChecked;
        }
        // One action serves all the items; the tag is what tells onItemChosen which option was
        // picked.
        item->action = chosen;
        menu->addItem(ref);
    }
    TopControlPane* const root = group != nullptr ? group->topPane() : nullptr;
    if (root == nullptr || root->showMenuCallback.function == nullptr) {
        return true;
    }
    // The callback returns after the menu has closed and the chosen item's
    // action has run; the press's row is known to the action meanwhile.
    menuGroup_ = PaneRef<ParamGroup>(group);
    // A plain pointer: the parameter must outlive the callback, whereas the group is held by a
    // reference that can turn null.
    menuParam_ = param;
    const SharedRef<Menu> shown = menu;
    root->showMenuCallback.function(root, &shown, nullptr, root->showMenuCallback.userData);
    menuGroup_ = PaneRef<ParamGroup>();
    menuParam_ = nullptr;
    return true;
}

void DropDownParamCell::onItemChosen(MenuItem* item)
{
    Param* const param = menuParam_;
    ParamGroup* const group = menuGroup_.get();
    if (item == nullptr || param == nullptr) {
        return;
    }
    if (group != nullptr) {
        group->cellEditBegan(param, this);
    }
    param->setValue(static_cast<double>(item->tag));
    // Asked for again because listeners to the new value may have closed the group; the local
    // pointer from before setValue could be stale by now.
    if (ParamGroup* const stillThere = menuGroup_.get()) {
        stillThere->cellEditEnded(param, this);
    }
}

bool DropDownParamCell::mouseUp(ParamGroup*, Param*, WindowContext*, const Point&)
{
    showDragCursor();
    return true;
}

} // namespace VY
