#pragma once

#include "core/SharedRef.h"
#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/controls/groups/ParamRow.h"

#include <cstdint>

namespace VY {
class ParamExtendedEditor;
}

namespace ORV {

/// The row of the flare editor's property panel: the label cell, the row's
/// value cell and, while the parameter is not at its default, the reset
/// button cell, in columns the panel sets once for all rows. It opens its
/// value cell's extended editor (a slider, a colour picker) under itself.
///
/// The label and reset cells are shared by every row (class-wide); the
/// value cell is shared by the rows showing the same kind of parameter.
class ElementParamRow : public VY::ParamRow {
public:
    static constexpr std::int32_t kWidth = 200;
    static constexpr std::int32_t kHeight = 20;

    /// Flags 0, no parameter (assign `param`), the value cell, no editor.
    explicit ElementParamRow(const SharedRef<VY::ParamCell>& cell = {});
    /// An open editor belongs to the group's pane tree and dies with it.
    ~ElementParamRow() override;

    /// 200 x 20.
    VY::RowSize getSize() const override;
    /// Label in [labelLeft, cellLeft - 1), the value cell in [cellLeft,
    /// cellRight - 1) and, unless the parameter is at its default, the reset
    /// cell in [cellRight + 4, resetRight); state 2 while in text entry.
    void draw(VY::ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
              VY::RowSize* sizeOut) override;
    /// Forwarded to the value cell; nothing without one.
    void commitEdit() override;
    /// Opens (making the editor on first use) or closes the value cell's
    /// extended editor, when the cell and the row allow one.
    void toggleExtendedEditor(VY::ParamGroup* group, VY::ParamCell* cell, VY::Param* param,
                              int clickCount) override;
    bool isExtendedEditorOpen() const override;
    /// 200 x the value cell's editor height (50 without a cell).
    VY::RowSize getExtendedEditorSize() const override;
    void moveExtendedEditor(const Point& p) override;
    bool keyDown(VY::ParamGroup* group, WindowContext* context, int key, const Modifiers& mods) override;
    /// x < cellLeft: the label cell; x < cellRight: the value cell;
    /// cellRight + 5 < x < resetRight: the reset cell, drawn or not.
    bool cellAt(const Point& p, VY::ParamCell*& cellOut, VY::Param*& paramOut) override;
    void idle(VY::ParamGroup* group, WindowContext* context) override;
    /// The value cell's cursor over its column, else 0.
    int cursorAt(VY::ParamGroup* group, WindowContext* context, Point point, const Modifiers& mods) override;
    bool cellRect(const VY::ParamCell* cell, Rect& out) const override;
    void forgetExtendedEditor() override;

    /// Whether the row may open an extended editor at all (true).
    virtual bool allowsExtendedEditor() const;

    /// The row's value cell.
    const SharedRef<VY::ParamCell>& cell() const noexcept { return cell_; }
    /// The open (or kept) editor; null when none exists.
    VY::ParamExtendedEditor* extendedEditor() const noexcept { return editor_; }

    /// Shared by every row (and by ColorParamRow); empty until the property
    /// editor fills them.
    inline static SharedRef<VY::ParamCell> labelCell;
    inline static SharedRef<VY::ParamCell> resetCell;
    /// Column positions, row-local: the property editor's 0, 125, 200, 227.
    inline static std::int32_t labelLeft = 0;
    inline static std::int32_t cellLeft = 125;
    inline static std::int32_t cellRight = 200;
    inline static std::int32_t resetRight = 227;

protected:
    /// The state the cells draw with: 2 in text entry, else 0.
    std::uint8_t cellState() const noexcept { return isFocused() ? VY::ParamCell::kStateTextEntry : 0; }

private:
    SharedRef<VY::ParamCell> cell_;
    VY::ParamExtendedEditor* editor_ = nullptr; ///< owned by the group's pane tree while open
    bool editorOpen_ = false;
};

} // namespace ORV

/// The compact row inside the colour picker: the shared label cell in the
/// first 20 pixels and the value cell beside it; no reset cell and no
/// extended editor.
class ColorParamRow : public ORV::ElementParamRow {
public:
    using ORV::ElementParamRow::ElementParamRow;

    /// Label in [0, 20), the value cell in [21, 60); reports 100 x 20.
    void draw(VY::ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
              VY::RowSize* sizeOut) override;
    /// x < 20: the label cell, else the value cell.
    bool cellAt(const Point& p, VY::ParamCell*& cellOut, VY::Param*& paramOut) override;
    bool cellRect(const VY::ParamCell* cell, Rect& out) const override;
    /// False.
    bool allowsExtendedEditor() const override;
};
