// Include circle with GridContentHolder, GridPane: the grid makes its items, which ask it for layout.
#pragma once

#include "toolkit/panes/Control.h"

/// Something that can be selected: a second base of the grid's items with
/// its own flag. Setting the flag redraws the control it belongs to.
class Selectable {
public:
    Selectable(const Selectable&) = delete;
    Selectable& operator=(const Selectable&) = delete;
    virtual ~Selectable() = default;

    /// Stores the flag, calls selectionChanged, then redraws the control.
    virtual void setSelected(bool selected);
    /// A hook for subclasses; nothing here.
    virtual void selectionChanged(bool selected);
    virtual bool isSelected() const;

protected:
    /// `control` is the control this part of (not owned; it owns this).
    explicit Selectable(VY::Control* control) : control_(control) {}

private:
    VY::Control* control_;
    bool selected_ = false;
};

namespace VY {

class GridPane;

/// A cell of a GridPane, made by the grid's data source. The bare item is a
/// 100 x 60 block, white while pressed, else green; the editor's library
/// items draw themselves. A press selects it through the grid (a double
/// press reports a double click instead); a right press selects it when it
/// is not selected and reports it to the grid's owner (event 261).
class GridPaneItem : public Control, public Selectable {
public:
    static constexpr const char* kClassId = "com.vy.grid.item";
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 60;

    explicit GridPaneItem(const Rect& frame);

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Tracking off, then painted at once.
    void endTracking() override;
    void mouseDown(WindowContext* ctx, Point local) override;
    /// Always handled.
    bool rightMouseDown(WindowContext* ctx, Point local, const Modifiers& mods) override;

    /// Keeps the top-left; the size becomes 100 x 60.
    virtual void sizeToFit();

    /// The nearest grid among the ancestors, or null.
    GridPane* owningGrid() const;
};

} // namespace VY
