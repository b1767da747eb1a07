#pragma once

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/ValueTween.h"

namespace VY {

class CollapsablePane;

/// Hears when a collapsible pane folds or opens; not owned by the pane.
class CollapsablePaneDelegate {
public:
    CollapsablePaneDelegate() = default;
    CollapsablePaneDelegate(const CollapsablePaneDelegate&) = delete;
    CollapsablePaneDelegate& operator=(const CollapsablePaneDelegate&) = delete;
    virtual ~CollapsablePaneDelegate() = default;
    virtual void paneCollapsed(CollapsablePane* /*pane*/) {}
    virtual void paneExpanded(CollapsablePane* /*pane*/) {}
};

/// A side panel that folds to a 30-pixel strip with an arrow and opens to
/// show its one content pane: content size + 30 wide, or + 60 with a second
/// strip holding the fold arrow. A click on a strip toggles it; with hover
/// opening on, resting on a folded panel opens it after 0.15 s and leaving
/// an open one on its content side folds it after 0.3 s. Width changes are
/// immediate.
///
/// While the panel follows the pointer (it stays the root's hover pane),
/// the pointer's hover still reaches the content's controls; leaving it on
/// the strip side hands the hover back to the panes there.
///
/// The content is given only through setContent; addChild throws.
class CollapsablePane : public Control {
public:
    static constexpr const char* kClassId = "vy.pane.collapsable";
    static constexpr int kStripWidth = 30;
    static constexpr double kOpenDelaySeconds = 0.15;
    static constexpr double kFoldDelaySeconds = 0.3;

    /// A folded pane with that frame (then 30 wide), its arrows drawn; no
    /// parent, content or delegate.
    explicit CollapsablePane(const Rect& frame);
    ~CollapsablePane() override;

    const char* getClassId() const override;

    /// Draws the two arrows into the arrow image, then updateWidth.
    virtual void buildArrows();
    /// Replaces the content (the old one is deleted), shown when expanded,
    /// anchored between the strips; then updateWidth. Null only updates the
    /// width. Takes ownership.
    virtual void setContent(ControlPane* content);
    /// True when p (local) lies outside the pane on the side the content
    /// opens towards.
    virtual bool isOutsideOnContentSide(Point p) const;
    /// Throws the C string "Not supported"; the caller keeps `child`.
    void addChild(ControlPane* child, bool atFront) override;

    /// Each tells the delegate and updates the width.
    void expand();
    void collapse();
    void toggle();
    /// 30 wide when folded or without content, else content size + 30 (one
    /// strip) or + 60 (two), the edge on the strip's side kept in place;
    /// lays out and repaints the window.
    void updateWidth();

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void mouseExited(WindowContext* ctx, Point local, const Modifiers& mods) override;

    bool isExpanded() const noexcept { return expanded_; }
    bool hasTwoStrips() const noexcept { return twoStrips_; }
    bool hoverOpens() const noexcept { return hoverOpens_; }
    int contentSize() const noexcept { return contentSize_; }
    ControlPane* content() const noexcept { return content_; }
    CollapsablePaneDelegate* delegate() const noexcept { return delegate_; }
    const ImageBuffer& arrows() const noexcept { return arrows_; }
    bool hoverTimerArmed() const noexcept { return hoverTimerArmed_; }

    /// Settings the owner makes right after construction; none redraws.
    void setTwoStrips(bool two) noexcept { twoStrips_ = two; }
    void setHoverOpens(bool opens) noexcept { hoverOpens_ = opens; }
    /// The content's width; 650 until set.
    void setContentSize(int size) noexcept { contentSize_ = size; }
    void setDelegate(CollapsablePaneDelegate* delegate) noexcept { delegate_ = delegate; }

protected:
    /// The arrow pointing right (rows 0-11) or left (rows 12-23) of the
    /// arrow image, composited with its top-left at the buffer point.
    void drawArrow(bool right, ImageBuffer& buffer, Point at, const Rect& clip) const;
    /// `stripOnRight`: the mirror image, which keeps its right edge.
    CollapsablePane(const Rect& frame, bool stripOnRight);

    /// The content's anchors for the strips in use.
    virtual void anchorContent(ControlPane& content);

private:
    /// Sends the hover to the content's control under p (pointer inside the
    /// pane) and the exit to the one the pointer left; returns the cursor
    /// code of the control under the pointer (0 when none).
    int hoverChildren(WindowContext* ctx, Point p, const Modifiers& mods);
    void disarm() noexcept;
    /// Arms the timer for `seconds`.
    void arm(double seconds);
    /// Steps an armed timer: true once it has run out.
    bool timerRanOut();

    const bool stripOnRight_;
    bool expanded_ = false;
    bool twoStrips_ = false;
    bool hoverOpens_ = true;
    bool suppressHover_ = false;
    bool hoverTimerArmed_ = false;
    int contentSize_ = 650;
    ImageBuffer arrows_;
    ControlPane* content_ = nullptr;
    CollapsablePaneDelegate* delegate_ = nullptr;
    ValueTween hoverTimer_;
    PaneRef<ControlPane> hoveredChild_;
};

/// The mirror image: the strip on the right, the content to its left; its
/// right edge stays in place as it opens and folds.
class LeftCollapsablePane : public CollapsablePane {
public:
    static constexpr const char* kClassId = "vy.pane.collapsable.left";

    explicit LeftCollapsablePane(const Rect& frame);

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    bool isOutsideOnContentSide(Point p) const override;

protected:
    void anchorContent(ControlPane& content) override;
};

} // namespace VY
