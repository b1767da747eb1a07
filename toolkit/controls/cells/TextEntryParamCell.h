#pragma once

#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/params/ParamVisitor.h"
#include "toolkit/text/TextRenderer.h"

#include <cstdint>
#include <string>

namespace VY {

class ParamGroup;

/// What the numeric and point cells share: a drag edit with the pointer
/// hidden (a press, the drags, the release that brings the pointer back to
/// the press), and text entry after a double click with a caret, a
/// selection and the keys of a small numeric field.
///
/// Every press is one edit (onEditBegan at the press, onEditEnded at the
/// release), and so is every key in text entry, Enter and Escape included.
/// A commit that ends text entry outside a key (a press elsewhere, the group
/// losing the focus) is bracketed on its own when it changes the parameter.
class TextEntryParamCell : public ParamCell, public ParamVisitor {
public:
    /// Text entry takes no more digits than this.
    static constexpr int kMaxDigits = 8;
    /// The caret shows and hides every this many milliseconds.
    static constexpr std::uint32_t kCaretBlinkMs = 500;
    /// The cursor code while the caret is hidden: the one for dragging a
    /// value (never negative: a negative code would keep the group as the
    /// window's hover pane).
    static constexpr int kDragCursorCode = 5;

    /// Not locked.
    bool isEditable() const override;
    /// The caret blink of the row in text entry.
    void idle(ParamGroup* group, Param* param, ParamRow* row, WindowContext* context) override;
    /// kDragCursorCode while the caret is hidden, else 0.
    int cursorAt(ParamGroup* group, Param* param, ParamRow* row, WindowContext* context, Point point,
                 const Modifiers& mods) override;
    /// Characters, deletions, arrows, Enter (commit) and Escape (discard).
    bool keyDown(ParamGroup* group, Param* param, WindowContext* context, int key, const Modifiers& mods) override;
    /// Shows the pointer where the press was; ends the press's edit.
    bool mouseUp(ParamGroup* group, Param* param, WindowContext* context, const Point& point) override;

    /// A digit, '.' or '-'.
    virtual bool acceptsChar(int key) const;

    // Owners configure these directly.

    /// A locked cell answers not editable.
    bool locked = false;
    /// Shown after the value outside text entry ("%"; numeric cells).
    std::string unitSuffix;
    /// Digits after the point of float values; the steps are recomputed
    /// with it at every press.
    int decimals = 2;

    const std::string& editText() const noexcept { return editText_; }
    int caret() const noexcept { return caret_; }
    int selectionLength() const noexcept { return selectionLength_; }
    bool caretShown() const noexcept { return caretShown_; }

protected:
    /// Renderer of `size` points in the default font.
    explicit TextEntryParamCell(float size);

    /// Up (+1) or Down (-1) in text entry; `large` is Ctrl at the key press.
    virtual void stepKey(Param* param, int direction, bool large) = 0;

    /// The colour of a value's text outside text entry.
    static constexpr std::uint32_t kValueTextColour = 0xFF8C8C8Cu;

    /// The press's common start: the edit begins.
    void beginEdit(ParamGroup* group, Param* param);
    /// A press on the value: the edit begins and the parameter steps by
    /// `decimals`.
    void beginPress(ParamGroup* group, Param* param);
    /// The rest of the press once `editText_` holds the value's text: all of
    /// it selected; a double click goes into text entry, a single press
    /// hides the pointer for the drag.
    void finishPress(ParamGroup* group, Param* param, int clickCount);
    /// The horizontal pointer movement of the drag's last step.
    static float dragDeltaX(ParamGroup* group);
    /// Shift held: the drag's large step.
    static bool shiftIsDown();
    /// A value field: the dark gradient and, in text entry, the white box
    /// framed in orange.
    static void drawField(ImageBuffer& buffer, const Rect& field, bool entry, const Rect* clip);
    /// The edit text at `x` in text entry, with its selection highlight
    /// (from `selectionTop` pixels below r.top) or its caret.
    void drawEntryText(ImageBuffer& buffer, int x, const Rect& r, const Rect& area, int selectionTop,
                       const Rect* clip) const;
    void endEdit(ParamGroup* group, Param* param);
    /// The whole edit text selected, the caret at 0.
    void selectAll();
    /// A double click: the row goes into text entry and the pointer shows.
    void enterTextEntry(ParamGroup* group, Param* param);
    /// Runs `change` on the parameter inside an edit of its own when the
    /// commit happens outside a key; inside a key the key's edit holds it.
    template <typename Change>
    void commitChange(Param* param, Change&& change);
    /// Erases the selection (both ends held in the text) and puts the
    /// caret at its start.
    void deleteSelection();
    /// Width in pixels of the first `count` bytes of `text`.
    int prefixWidth(const std::string& text, std::int64_t count) const;
    /// Draws `text` at `x`, centred vertically in `r`, clipped to `area`
    /// and `clip`.
    void drawText(ImageBuffer& buffer, const std::string& text, int x, const Rect& r, const Rect& area,
                  std::uint32_t colour, const Rect* clip) const;

    TextRenderer renderer_;
    int caret_ = 0;
    int selectionLength_ = 0; ///< may be negative while deleting backwards
    bool caretShown_ = false;
    std::uint32_t caretTime_ = 0;
    std::string editText_;

private:
    bool handleKey(ParamGroup* group, Param* param, int key, const Modifiers& mods);
    bool typeChar(int key);
    /// Leaves text entry: Enter commits, Escape discards.
    void endTextEntry(ParamGroup* group, bool commit);

    /// The group whose row is in text entry (the commit's edit goes there).
    PaneRef<ParamGroup> entryGroup_;
    bool inKey_ = false;
};

template <typename Change>
void TextEntryParamCell::commitChange(Param* param, Change&& change)
{
    ParamGroup* const group = inKey_ ? nullptr : entryGroup_.get();
    if (group != nullptr) {
        beginEdit(group, param);
    }
    change();
    if (group != nullptr && entryGroup_.alive()) {
        endEdit(group, param);
    }
}

} // namespace VY
