#pragma once

#include "core/SharedRef.h"
#include "toolkit/controls/groups/ParamRow.h"
#include "toolkit/panes/Control.h"

#include <mutex>
#include <string>
#include <vector>

namespace VY {

class Param;
class ParamCell;
class ParamExtendedEditor;
class ParamGroupDelegate;

/// The toolkit's property list: a vertical stack of parameter rows, each a
/// label and cells bound to a parameter, with extended editors (a slider, a
/// colour picker) opened under their rows as child panes.
///
/// Stacking: rows start at (margin, margin); each takes its height plus one
/// empty pixel, and an open extended editor follows directly under that
/// pixel. The group sets only its own height (2 x margin + the stack) and
/// asks the nearest enclosing ScrollPane to lay out again; its owner keeps
/// its width. It draws nothing of its own.
///
/// The group routes presses (and their drags and release, by the press
/// point) to the row and cell under the press, keys and idle ticks to the
/// row in text entry (at most one), hover and tooltips to the row under the
/// pointer. The delegate (not owned) hears when cells begin and end edits.
///
/// The rows vector is guarded by a re-entrant lock; calls into rows and
/// cells run while it is held and keep the row alive for the call.
class ParamGroup : public Control {
public:
    static constexpr const char* kClassId = "com.vy.paramgroup";

    /// No rows; no row hot or focused; margin 0; no delegate.
    explicit ParamGroup(const Rect& frame);
    /// Rows still holding an editor of this group forget it.
    ~ParamGroup() override;

    /// Appends a counted copy; neither lays out nor redraws (call layoutRows
    /// when the rows are added). An empty reference is ignored.
    void addRow(const SharedRef<ParamRow>& row);
    /// Ends text entry without committing, destroys the open extended
    /// editors (every row forgets its editor and its focus), releases every
    /// row and redraws.
    void removeAllRows();
    /// A counted copy; empty outside 0..count-1.
    SharedRef<ParamRow> rowAt(int index) const;
    int rowCount() const;
    /// The parameter of the first row, in order, whose key contains `key`;
    /// false and `out` emptied when none has one.
    bool findParam(const char* key, SharedRef<Param>& out) const;
    /// Index of the first row showing `param`; -1 when none.
    int rowIndexOf(const Param* param) const;
    /// The row under a group-local point (the gaps and editor areas hit
    /// nothing), with its index in `indexOut` (-1 when none); null when none.
    ParamRow* rowAtPoint(const Point& local, int* indexOut);
    /// Shows `editor` under `row` as a child pane and lays out again.
    /// Nothing when either is null or the editor has a parent already.
    void openExtendedEditor(ParamRow* row, ParamExtendedEditor* editor);
    /// Destroys the editor (a child of this group) and lays out again.
    void closeExtendedEditor(ParamExtendedEditor* editor);
    /// The hot row's toggleExtendedEditor; nothing without a hot row.
    void toggleHotRowEditor(Param* param, ParamCell* cell, int clickCount);

    /// Tell the delegate, when there is one, that `cell` begins or has ended
    /// an edit of `param`.
    void cellEditBegan(Param* param, ParamCell* cell);
    void cellEditEnded(Param* param, ParamCell* cell);

    /// Places the open editors, sets the group's height and lays out the
    /// enclosing ScrollPane.
    virtual void layoutRows();
    /// Ends the current text entry (committing unless cancelEdit is set)
    /// and puts the row at `index` into text entry; an index naming no row
    /// leaves none there. Nothing when `index` is the focused row already.
    virtual void setFocusedRow(int index);
    /// setFocusedRow(-1).
    virtual void clearFocusedRow();

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;
    void trackMove(WindowContext* ctx, Point local) override;
    void idle(WindowContext* ctx) override;
    int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods) override;
    /// Commits the row in text entry and ends text entry.
    void focusLost(bool commit) override;
    bool keyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    bool getTooltip(Point local, std::string& text) override;

    /// The row under the pointer (-1 for none); leaving the group keeps it.
    int hotRow() const noexcept { return hotRow_; }
    /// The row in text entry, -1 for none.
    int focusedRow() const noexcept { return focusedRow_; }
    /// Group-local point of the last press.
    Point pressPoint() const noexcept { return groupPressPoint_; }

    /// While set, a row leaving text entry does not commit its text.
    bool cancelEdit = false;
    /// Inset of the rows from the left and top (and extra height at top and
    /// bottom). Owners set it after construction.
    int margin = 0;
    /// Hears edits; not owned, null by default.
    ParamGroupDelegate* delegate = nullptr;

private:
    /// A row of the stack with its index and group-local top.
    struct StackedRow {
        SharedRef<ParamRow> row;
        int index = -1;
    };

    /// The row under a group-local point, kept alive by the reference.
    StackedRow rowUnder(const Point& local) const;
    /// The row at an index, as a counted copy (empty outside the rows).
    SharedRef<ParamRow> rowRef(int index) const;
    /// A copy of the rows, so a walk survives rows changing under it.
    std::vector<SharedRef<ParamRow>> snapshot() const;
    /// The point handed to rows: x reduced by the margin.
    Point rowPoint(Point local) const { return Point{local.x - margin, local.y}; }
    /// Lays out the nearest ScrollPane above and marks it for redraw.
    void relayoutScrollPane(bool markForRedraw);
    /// Every row forgets its editor and focus; the editors are destroyed.
    void dropEditors();

    std::vector<SharedRef<ParamRow>> rows_;
    mutable std::recursive_mutex rowsLock_;
    int hotRow_ = -1;
    int focusedRow_ = -1;
    Point groupPressPoint_;
};

} // namespace VY
