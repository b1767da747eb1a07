#include "toolkit/controls/cells/PointParamCell.h"

#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/params/PointParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace VY {
namespace {

constexpr int kShiftFactor = 10;
/// The selection highlight's distance below the field's top.
constexpr int kSelectionTop = 2;

/// trunc(x) held in the 32-bit range: dragging never wraps a coordinate.
std::int32_t heldCoordinate(double x)
{
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(std::trunc(x), -2147483648.0, 2147483647.0));
}

} // namespace

PointParamCell::PointParamCell() : TextEntryParamCell(11.0f) {}

std::int32_t PointParamCell::splitMiddle(const Rect& r)
{
    return heldCoordinate(static_cast<double>(r.width()) * 0.5 + r.left);
}

void PointParamCell::visit(PointParam& param, void* out)
{
    *static_cast<Point*>(out) = param.getPoint();
}

void PointParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t state, const Rect& r,
                          ImageBuffer& buffer, const Rect* clip)
{
    const std::int32_t mid = splitMiddle(r);
    const Rect halves[2] = {Rect{r.left, r.top, mid, r.bottom}, Rect{mid + 1, r.top, r.right, r.bottom}};
    const bool entry = (state & kStateTextEntry) != 0;
    const int edited = editX_ ? 0 : 1;
    // The halves do not overlap: each is drawn whole before the next.
    for (int half = 0; half < 2; ++half) {
        drawField(buffer, halves[half], entry && half == edited, clip);
    }
    if (param != nullptr) {
        param->accept(*this, &shown_);
    }
    const Rect areas[2] = {Rect{r.left + 6, r.top, mid - 6, r.bottom}, Rect{mid + 7, r.top, r.right - 6, r.bottom}};
    const std::int32_t values[2] = {shown_.x, shown_.y};
    for (int half = 0; half < 2; ++half) {
        const Rect& area = areas[half];
        if (entry && half == edited) {
            drawEntryText(buffer, area.left, r, area, kSelectionTop, clip);
        } else {
            drawText(buffer, std::to_string(values[half]), area.left, r, area, kValueTextColour, clip);
        }
    }
}

bool PointParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point& point, int clickCount)
{
    beginPress(group, param);
    // The halves split where the row drew them: the row's cell rectangle,
    // row-local like the press point (the split of the last row drawn
    // belongs to another place in the window).
    editX_ = true;
    if (group != nullptr) {
        Rect cellRect;
        if (const SharedRef<ParamRow> row = group->rowAt(group->hotRow()); row && row->cellRect(this, cellRect)) {
            editX_ = point.x < splitMiddle(cellRect) + 1;
        }
    }
    // The value of this very parameter: the one drawn last may be another
    // row's.
    Point value = shown_;
    if (param != nullptr) {
        param->accept(*this, &value);
    }
    editText_ = std::to_string(editX_ ? value.x : value.y);
    finishPress(group, param, clickCount);
    return true;
}

bool PointParamCell::mouseDragged(ParamGroup* group, Param* param, WindowContext*, const Point&)
{
    const float dx = dragDeltaX(group);
    auto* const point = dynamic_cast<PointParam*>(param);
    if (dx == 0.0f || point == nullptr) {
        return true;
    }
    const double k = shiftIsDown() ? kShiftFactor : 1;
    Point& value = point->getPoint();
    std::int32_t& coordinate = editX_ ? value.x : value.y;
    coordinate = heldCoordinate(k * dx + coordinate);
    point->notifyParamChanged();
    return true;
}

void PointParamCell::stepKey(Param* param, int direction, bool large)
{
    if (param != nullptr) {
        param->nudge(static_cast<float>(direction), large);
    }
    selectionLength_ = static_cast<int>(editText_.size());
}

bool PointParamCell::commitEdit(Param* param)
{
    if (auto* const point = dynamic_cast<PointParam*>(param)) {
        Point value = point->getPoint();
        std::int32_t parsed = 0;
        const char* const first = editText_.data();
        const char* const last = first + editText_.size();
        if (std::from_chars(first, last, parsed).ec == std::errc{}) {
            (editX_ ? value.x : value.y) = parsed;
        }
        commitChange(param, [&] { point->setPoint(value); });
    }
    editText_.clear();
    return true;
}

} // namespace VY
