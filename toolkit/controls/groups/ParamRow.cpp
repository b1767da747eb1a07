/*
 * Gives rows their default behaviour. Presses, drags, releases and tooltips first ask the
 * subclass's cellAt for a cell and its parameter, then go to that cell, and a miss answers false.
 * Hot and focused are bits of one flags byte, and the extended-editor hooks do nothing until a
 * subclass overrides them.
 */
#include "toolkit/controls/groups/ParamRow.h"

#include "toolkit/controls/groups/ParamCell.h"

#include <cstring>

namespace VY {

ParamRow::~ParamRow() = default;

bool ParamRow::hasParam(const Param* p) const
{
    return param.get() == p;
}

void ParamRow::toggleExtendedEditor(ParamGroup*, ParamCell*, Param*, int) {}

bool ParamRow::isExtendedEditorOpen() const
{
    return false;
}

RowSize ParamRow::getExtendedEditorSize() const
{
    return RowSize{};
}

void ParamRow::moveExtendedEditor(const Point&) {}

bool ParamRow::matchesKey(const char* key) const
{
    if (!param) {
        return false;
    }
    // A null key matches any row with a parameter. The search is case-sensitive and finds the key
    // anywhere, so "gain" also matches "outgain".
    return key == nullptr || std::strstr(param->id(), key) != nullptr;
}

bool ParamRow::findParam(const char* key, SharedRef<Param>& out) const
{
    if (!matchesKey(key)) {
        return false;
    }
    out = param;
    // An overridden matchesKey may accept a row without a parameter, so the reference is tested
    // again.
    return !out.empty();
}

void ParamRow::idle(ParamGroup*, WindowContext*) {}

int ParamRow::cursorAt(ParamGroup*, WindowContext*, Point, const Modifiers&)
{
    return 0;
}

bool ParamRow::mouseDragged(ParamGroup* group, WindowContext* context, const Point& press, const Modifiers&)
{
    ParamCell* cell = nullptr;
    Param* p = nullptr;
    // The cell is looked up by the press point, so a drag that wanders off the cell still reaches
    // it.
    if (!cellAt(press, cell, p) || cell == nullptr) {
        return false;
    }
    return cell->mouseDragged(group, p, context, press);
}

bool ParamRow::mouseDown(ParamGroup* group, WindowContext* context, const Point& point, int clickCount)
{
    ParamCell* cell = nullptr;
    Param* p = nullptr;
    if (!cellAt(point, cell, p) || cell == nullptr) {
        return false;
    }
    return cell->mouseDown(group, p, context, point, clickCount);
}

bool ParamRow::mouseUp(ParamGroup* group, WindowContext* context, const Point& press)
{
    ParamCell* cell = nullptr;
    Param* p = nullptr;
    if (!cellAt(press, cell, p) || cell == nullptr) {
        return false;
    }
    return cell->mouseUp(group, p, context, press);
}

bool ParamRow::getTooltip(ParamGroup* group, Point point, std::string& out)
{
    ParamCell* cell = nullptr;
    Param* p = nullptr;
    if (!cellAt(point, cell, p) || cell == nullptr) {
        return false;
    }
    return cell->getTooltip(group, p, point, out);
}

void ParamRow::setHot(bool hot)
{
    // The other bits survive: 5 becomes 13 when hot and 5 again afterwards.
    flags = static_cast<std::uint8_t>(hot ? (flags | kHot) : (flags & ~kHot));
}

void ParamRow::setFocused(bool focused)
{
    flags = static_cast<std::uint8_t>(focused ? (flags | kFocused) : (flags & ~kFocused));
}

bool ParamRow::isExtendedEditorOpenFor(const Param*) const
{
    return isExtendedEditorOpen();
}

bool ParamRow::cellRect(const ParamCell*, Rect&) const
{
    return false;
}

void ParamRow::forgetExtendedEditor() {}

} // namespace VY
