/*
 * Gives the neutral answers that a cell falls back on for calls it does not override: not handled,
 * no editor, cursor 0, nothing drawn.
 */
#include "toolkit/controls/groups/ParamCell.h"

#include "toolkit/controls/groups/ParamExtendedEditor.h"

namespace VY {

// A cell with an editor must override this as well as createExtendedEditor, because
// ElementParamRow asks here first and never reaches the other on false.
bool ParamCell::canToggleEditor(ParamGroup*, ParamCell*, Param*)
{
    return false;
}

void ParamCell::idle(ParamGroup*, Param*, ParamRow*, WindowContext*) {}

int ParamCell::cursorAt(ParamGroup*, Param*, ParamRow*, WindowContext*, Point, const Modifiers&)
{
    return 0;
}

void ParamCell::draw(ParamGroup*, Param*, ParamRow*, std::uint8_t, const Rect&, ImageBuffer&, const Rect*) {}

// Callers must accept null; ElementParamRow then takes back its open flag.
std::unique_ptr<ParamExtendedEditor> ParamCell::createExtendedEditor(const Rect&)
{
    return nullptr;
}

bool ParamCell::keyDown(ParamGroup*, Param*, WindowContext*, int, const Modifiers&)
{
    return false;
}

bool ParamCell::mouseDown(ParamGroup*, Param*, WindowContext*, const Point&, int)
{
    return false;
}

bool ParamCell::mouseUp(ParamGroup*, Param*, WindowContext*, const Point&)
{
    return false;
}

bool ParamCell::mouseDragged(ParamGroup*, Param*, WindowContext*, const Point&)
{
    return false;
}

bool ParamCell::getTooltip(ParamGroup*, Param*, const Point&, std::string&)
{
    return false;
}

bool ParamCell::commitEdit(Param*)
{
    return false;
}

} // namespace VY
