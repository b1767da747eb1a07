/*
 * Shows a numeric parameter as a check box and flips it on a press. isChecked() passes the cell
 * and the address of a bool to the parameter's accept(), and the visit() overload for the
 * parameter's type writes the answer there. draw() and mouseDown() both ask this way, so the cell
 * holds no checked state that could go stale. The check mark is kept as one image shared by the
 * cells of this class and is redrawn when another size is needed.
 */
#include "toolkit/controls/cells/CheckBoxParamCell.h"

#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace VY {
namespace {

constexpr std::uint32_t kFieldTop = 0xFF101010u;
constexpr std::uint32_t kFieldBottom = 0xFF212121u;
constexpr std::uint32_t kBoxTop = 0xFF242424u;
constexpr std::uint32_t kBoxBottom = 0xFF353535u;
constexpr std::uint32_t kBoxFrame = 0xFFFFFFFFu;
constexpr int kBoxFrameAlpha = 30;
constexpr std::uint32_t kSolidMark = 0xFFFFFFFFu;

/// The module's check-mark image; lives until the module unloads.
ImageBuffer& checkMarkImage()
{
    static ImageBuffer image;
    return image;
}

} // namespace

// The returned reference is to the shared image, so a later call with another side changes what it
// shows; use it before asking for the next size.
const ImageBuffer& CheckBoxParamCell::checkMark(int side)
{
    ImageBuffer& image = checkMarkImage();
    if (side < 1) {
        return image;
    }
    if (image.width() == side + 2 && image.height() == side) {
        return image;
    }
    image.allocate(side + 2, side, false); // transparent
    // For side 14 the image is 16 x 14 and q is 3. Pass 0 runs from (4, 8) to (8, 12) to (15, 5),
    // and each further pass lies one pixel higher, up to (4, 4), (8, 8), (15, 1). The first and
    // last passes form the edges of the mark.
    const int q = (side - 4) / 3;
    for (int k = 0; k <= 4; ++k) {
        const std::uint32_t colour = k == 0 || k == 4 ? kMarkEdge : kMarkMiddle;
        const Point from{4, side - 3 - q - k};
        const Point bend{q + 5, side - 2 - k};
        const Point to{side + 1, q + 2 - k};
        image.drawLine(from, bend, colour, false);
        image.drawLine(bend, to, colour, false);
    }
    return image;
}

void CheckBoxParamCell::visit(NumericParamImpl<bool>& param, void* out)
{
    *static_cast<bool*>(out) = param.value();
}

// Values other than zero count as checked, so 0.3 and -1 do, and so does NaN because it compares
// unequal to zero.
void CheckBoxParamCell::visit(NumericParamImpl<double>& param, void* out)
{
    *static_cast<bool*>(out) = param.value() != 0.0;
}

void CheckBoxParamCell::visit(NumericParamImpl<float>& param, void* out)
{
    *static_cast<bool*>(out) = param.value() != 0.0f;
}

void CheckBoxParamCell::visit(NumericParamImpl<std::int32_t>& param, void* out)
{
    *static_cast<bool*>(out) = param.value() != 0;
}

void CheckBoxParamCell::visit(NumericParamImpl<std::int16_t>& param, void* out)
{
    *static_cast<bool*>(out) = param.value() != 0;
}

bool CheckBoxParamCell::isChecked(Param* param)
{
    // This default is the answer for a null parameter and whenever no visit() writes a result.
    bool checked = false;
    if (param != nullptr) {
        param->accept(*this, &checked);
    }
    return checked;
}

void CheckBoxParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t, const Rect& r, ImageBuffer& buffer,
                             const Rect* clip)
{
    buffer.fillGradientV(r, Gradient{kFieldTop, kFieldBottom, true, false}, clip);
    // Three pixels are kept free above and below, and the width is set to match. A row 20 high
    // gives side 14 and a square from 6 to 20 across and 3 to 17 down.
    const int side = r.height() - 6;
    const Rect box{r.left + 6, r.top + 3, r.left + 6 + side, r.bottom - 3};
    buffer.fillGradientV(box, Gradient{kBoxTop, kBoxBottom, true, false}, clip);
    buffer.frameRect(box, kBoxFrame, 1, kBoxFrameAlpha, clip);
    if (!isChecked(param)) {
        return;
    }
    if (solidMark_) {
        Rect inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        buffer.fillRect(inner, kSolidMark, 255, clip);
        return;
    }
    const ImageBuffer& mark = checkMark(side);
    if (mark.width() == 0) {
        return;
    }
    Rect source{0, 0, mark.width(), mark.height()};
    // The mark image starts three pixels left of the box, so its leftmost point, at x 4, lands in
    // the box's column 1.
    mark.compositeTo(source, buffer, r.left + 3, r.top + 3, 256, clip);
}

bool CheckBoxParamCell::mouseDown(ParamGroup* group, Param* param, WindowContext*, const Point&, int)
{
    // Read before cellEditBegan(), so the flip starts from the value held at the press even if
    // that call changes it.
    const bool checked = isChecked(param);
    // Taken before the first call out, because starting the edit or setting the value may destroy
    // the group; the end of the edit is then not reported.
    const PaneRef<ParamGroup> alive(group);
    if (group != nullptr) {
        group->cellEditBegan(param, this);
    }
    if (param != nullptr) {
        // Writes exactly 0 or 1, so a parameter at 0.3 goes to 0 and then to 1, and its earlier
        // value is not restored.
        param->setValue(checked ? 0.0 : 1.0);
    }
    if (ParamGroup* const g = alive.get()) {
        g->cellEditEnded(param, this);
    }
    return true;
}

} // namespace VY
