#pragma once

#include "core/SharedRef.h"
#include "editor/app/preview/HeaderRowLayout.h"
#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/controls/groups/ParamRow.h"
#include "toolkit/panes/ControlPane.h"

#include <cstdint>
#include <vector>

namespace VY {
class ParamCell;
}

namespace ORV {

/// A parameter row that lays several parameters side by side in one line,
/// each as a label and its value cell, for the compact strips inside header
/// panes (the live preview's brightness, scale, colour and centre). One label
/// cell serves every control. A control's extended editor (the colour
/// picker) floats in the window's root pane just below the row's group
/// instead of opening inside the group's stacking, so it never moves the
/// group's rows.
///
/// The row remembers which cell is being edited (text entry) or has its
/// editor open. UI thread only.
class HeaderParamRow : public VY::ParamRow {
public:
    /// The preview's widths.
    static constexpr std::int32_t kPreviewCellWidth = 45;
    static constexpr std::int32_t kPreviewLabelWidth = 62;
    static constexpr std::int32_t kSpacing = 6;
    /// The width an extended editor is made with.
    static constexpr std::int32_t kEditorWidth = 200;

    /// No controls; its own label cell.
    HeaderParamRow(std::int32_t cellWidth, std::int32_t labelWidth);
    /// Closes a floating editor that still exists.
    ~HeaderParamRow() override;

    /// Appends a control: `param` shown in `cell`; `editorAllowed` says
    /// whether the cell may open its extended editor from this row. Add
    /// every control before the row is shown: the hit areas are measured
    /// again at the next draw.
    void addControl(const SharedRef<VY::Param>& param, const SharedRef<VY::ParamCell>& cell, bool editorAllowed);
    /// When a control shows `p`: `out` becomes the row's reference to it.
    bool findParamRef(const VY::Param* p, SharedRef<VY::Param>& out) const;

    /// (label + cell + 1) × n + spacing × (n − 1) + 28 wide, 20 high.
    VY::RowSize getSize() const override;
    /// Each control's label, then its cell; state 2 for the cell in text
    /// entry. The first draw after controls were added records the hit
    /// areas.
    void draw(VY::ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
              VY::RowSize* sizeOut) override;
    /// Whether one of the row's keys contains `p`'s key.
    bool hasParam(const VY::Param* p) const override;
    /// Stores the text of the cell in text entry.
    void commitEdit() override;
    /// Opens the extended editor of the control showing `param` (when its
    /// cell can and the control allows it) below the group, or closes it
    /// when it is that control's editor that is open.
    void toggleExtendedEditor(VY::ParamGroup* group, VY::ParamCell* cell, VY::Param* param, int clickCount) override;
    bool matchesKey(const char* key) const override;
    /// The parameter being pressed when its key contains `key`, else the
    /// first control's whose key does.
    bool findParam(const char* key, SharedRef<VY::Param>& out) const override;
    bool keyDown(VY::ParamGroup* group, WindowContext* context, int key, const Modifiers& mods) override;
    /// A label gives the label cell, a value area the control's cell; the
    /// gaps and a row not yet drawn give nothing.
    bool cellAt(const Point& p, VY::ParamCell*& cellOut, VY::Param*& paramOut) override;
    void idle(VY::ParamGroup* group, WindowContext* context) override;
    /// The cursor of the cell whose column (the gap before it included)
    /// holds x.
    int cursorAt(VY::ParamGroup* group, WindowContext* context, Point point, const Modifiers& mods) override;
    /// The press goes to the cell under the point; the row learns from the
    /// group's focus which cell is being edited.
    bool mouseDown(VY::ParamGroup* group, WindowContext* context, const Point& point, int clickCount) override;
    void setFocused(bool focused) override;
    /// Whether the floating editor is open for `param`.
    bool isExtendedEditorOpenFor(const VY::Param* param) const override;
    /// The control's cell rectangle (row-local) of the first control shown
    /// in `cell`; the point cell splits its halves by it.
    bool cellRect(const VY::ParamCell* cell, Rect& out) const override;
    /// Closes the floating editor: the group that called lets its rows go.
    void forgetExtendedEditor() override;

    /// Removes the floating editor from the window and destroys it (nothing
    /// when none is open or the window has destroyed it already).
    void closeExtendedEditor();

    /// The open floating editor, or null.
    VY::ParamExtendedEditor* extendedEditor() const noexcept { return openEditor_.get(); }
    const HeaderRowLayout& layout() const noexcept { return layout_; }
    std::size_t controlCount() const noexcept { return params_.size(); }

private:
    /// The control showing a parameter whose key equals `param`'s; the last
    /// such control; -1 when none.
    int controlWithKey(const VY::Param* param) const;

    std::vector<SharedRef<VY::Param>> params_;
    std::vector<SharedRef<VY::ParamCell>> cells_;
    std::vector<Rect> hitRects_;
    std::vector<bool> editorAllowed_;
    SharedRef<VY::ParamCell> labelCell_;
    VY::ParamCell* openCell_ = nullptr;
    VY::ParamCell* pressedCell_ = nullptr;
    VY::Param* openParam_ = nullptr;
    VY::Param* pressedParam_ = nullptr;
    /// The window's root owns the editor while it floats there; the row only
    /// watches it, so a tree torn down first leaves nothing to delete twice.
    PaneRef<VY::ParamExtendedEditor> openEditor_;
    HeaderRowLayout layout_;
};

} // namespace ORV
