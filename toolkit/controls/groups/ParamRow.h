#pragma once

#include "core/SharedRef.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/base/Rect.h"
#include "toolkit/params/Param.h"

#include <cstdint>
#include <string>

class ImageBuffer;
class WindowContext;

namespace VY {

class ParamCell;
class ParamGroup;

/// Width and height of a row or of its extended editor.
struct RowSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const RowSize&, const RowSize&) = default;
};

/// One line of a ParamGroup: a label and one or more cells showing a
/// parameter. The group stacks its rows and routes the pointer, keys, idle
/// ticks and tooltips to the row under the pointer (or in text entry).
///
/// Points given to a row are group-local with x reduced by the group's
/// margin, so x is row-local; y stays group-local and rows do not use it.
/// Rows are shared through counted references; the group holds one.
class ParamRow {
public:
    /// Bits of `flags`.
    static constexpr std::uint8_t kFocused = 1; ///< in text entry
    static constexpr std::uint8_t kDimmed = 4;  ///< label drawn dimmed
    static constexpr std::uint8_t kHot = 8;     ///< under the pointer

    ParamRow() = default;
    ParamRow(const ParamRow&) = delete;
    ParamRow& operator=(const ParamRow&) = delete;
    /// Releases the parameter.
    virtual ~ParamRow();

    virtual RowSize getSize() const = 0;
    /// Draws the row with its top-left at `origin` (buffer coordinates);
    /// `sizeOut`, when given, receives the size drawn.
    virtual void draw(ParamGroup* group, const Point& origin, ImageBuffer& buffer, const Rect* clip,
                      RowSize* sizeOut) = 0;
    /// Whether the row shows `param` (base: the very object).
    virtual bool hasParam(const Param* param) const;
    /// Ends text entry by storing the edited text.
    virtual void commitEdit() = 0;
    /// Opens or closes the row's extended editor. Base: nothing.
    virtual void toggleExtendedEditor(ParamGroup* group, ParamCell* cell, Param* param, int clickCount);
    /// Whether an extended editor lies under the row in the group's stacking.
    /// Base: false.
    virtual bool isExtendedEditorOpen() const;
    /// Base: 0 x 0.
    virtual RowSize getExtendedEditorSize() const;
    /// Moves the open editor's top-left to `p` (group-local). Base: nothing.
    virtual void moveExtendedEditor(const Point& p);
    /// False without a parameter; else whether the parameter's key contains
    /// `key` (an empty key matches).
    virtual bool matchesKey(const char* key) const;
    /// When matchesKey: `out` = the parameter and the answer is whether it
    /// holds one; else false and `out` untouched.
    virtual bool findParam(const char* key, SharedRef<Param>& out) const;
    virtual bool keyDown(ParamGroup* group, WindowContext* context, int key, const Modifiers& mods) = 0;
    /// The cell and parameter under a row-local point; false when none.
    virtual bool cellAt(const Point& p, ParamCell*& cellOut, Param*& paramOut) = 0;
    /// Base: nothing.
    virtual void idle(ParamGroup* group, WindowContext* context);
    /// The cursor code at a row-local point. Base: 0.
    virtual int cursorAt(ParamGroup* group, WindowContext* context, Point point, const Modifiers& mods);
    /// The cell under the press point gets the drag.
    virtual bool mouseDragged(ParamGroup* group, WindowContext* context, const Point& press,
                              const Modifiers& mods);
    /// The cell under the point gets the press.
    virtual bool mouseDown(ParamGroup* group, WindowContext* context, const Point& point, int clickCount);
    /// The cell under the press point gets the release.
    virtual bool mouseUp(ParamGroup* group, WindowContext* context, const Point& press);
    /// The tooltip of the cell under the point.
    virtual bool getTooltip(ParamGroup* group, Point point, std::string& out);
    virtual void setHot(bool hot);
    virtual void setFocused(bool focused);

    // Operations this toolkit adds for the cells and the group.

    /// Whether this row shows an open extended editor for `param` (the
    /// colour cell asks it to know whether its picker is open). Base:
    /// isExtendedEditorOpen(); rows whose editors float elsewhere answer
    /// for their own editor.
    virtual bool isExtendedEditorOpenFor(const Param* param) const;
    /// The rectangle, row-local (top 0), in which the row shows `cell`;
    /// false when the row cannot say. The point cell splits its halves by it.
    virtual bool cellRect(const ParamCell* cell, Rect& out) const;
    /// The group destroyed the open extended editor with its child panes
    /// (removeAllRows, the group's end): the row forgets it and counts it
    /// closed. Base: nothing.
    virtual void forgetExtendedEditor();

    bool isFocused() const noexcept { return (flags & kFocused) != 0; }
    bool isHot() const noexcept { return (flags & kHot) != 0; }
    bool isDimmed() const noexcept { return (flags & kDimmed) != 0; }

    std::uint8_t flags = 0;
    /// The parameter the row shows; empty when none.
    SharedRef<Param> param;
};

} // namespace VY
