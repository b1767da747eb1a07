#pragma once

#include "toolkit/base/Modifiers.h"
#include "toolkit/base/Rect.h"

#include <cstdint>
#include <memory>
#include <string>

class ImageBuffer;
class WindowContext;

namespace VY {

class Param;
class ParamExtendedEditor;
class ParamGroup;
class ParamRow;

/// The part of a parameter row that shows and edits one parameter: a
/// numeric field, an x/y pair, a check box, a drop-down, a push button, a
/// colour swatch or the row's label.
///
/// Cells are not panes. One cell object serves every row that shows its
/// kind of parameter: the row hands it the group, the parameter, the row and
/// the rectangle on every call, and holds it in a counted reference. The
/// only per-row state a cell keeps is the editing state of the one row that
/// is in text entry.
///
/// Points handed to a cell are group-local with x reduced by the group's
/// margin (so x is row-local). Every change a cell makes to a parameter is
/// bracketed by the group delegate's onEditBegan and onEditEnded.
class ParamCell {
public:
    /// Bit of `state` in draw: the row is in text entry.
    static constexpr std::uint8_t kStateTextEntry = 2;

    ParamCell() = default;
    ParamCell(const ParamCell&) = delete;
    ParamCell& operator=(const ParamCell&) = delete;
    virtual ~ParamCell() = default;

    /// Default false.
    virtual bool isEditable() const { return false; }
    /// Whether a row may open or close this cell's extended editor now.
    /// Default false.
    virtual bool canToggleEditor(ParamGroup* group, ParamCell* cell, Param* param);
    /// Once per idle tick while the row is in text entry. Default nothing.
    virtual void idle(ParamGroup* group, Param* param, ParamRow* row, WindowContext* context);
    /// The cursor code over the cell (never negative). Default 0.
    virtual int cursorAt(ParamGroup* group, Param* param, ParamRow* row, WindowContext* context, Point point,
                         const Modifiers& mods);
    /// Paints the cell into `r` (buffer coordinates), within `clip` when
    /// given. Default nothing.
    virtual void draw(ParamGroup* group, Param* param, ParamRow* row, std::uint8_t state, const Rect& r,
                      ImageBuffer& buffer, const Rect* clip);
    /// A new extended editor with that frame, owned by the caller; null
    /// (the default) when the cell has none.
    virtual std::unique_ptr<ParamExtendedEditor> createExtendedEditor(const Rect& frame);
    /// Height of the extended editor. Default 50.
    virtual int extendedEditorHeight() const { return 50; }
    /// Keys of the row in text entry; true when handled. Default false.
    virtual bool keyDown(ParamGroup* group, Param* param, WindowContext* context, int key, const Modifiers& mods);
    /// A press on the cell (clickCount 2 for a double click); true when
    /// handled. Default false.
    virtual bool mouseDown(ParamGroup* group, Param* param, WindowContext* context, const Point& point,
                           int clickCount);
    /// The release of a press the cell handled. Default false.
    virtual bool mouseUp(ParamGroup* group, Param* param, WindowContext* context, const Point& point);
    /// A pointer move of a press the cell handled. Default false.
    virtual bool mouseDragged(ParamGroup* group, Param* param, WindowContext* context, const Point& point);
    /// The tooltip text; false (the default) when there is none.
    virtual bool getTooltip(ParamGroup* group, Param* param, const Point& point, std::string& out);
    /// Ends text entry by storing the edited text. Default false.
    virtual bool commitEdit(Param* param);
};

} // namespace VY
